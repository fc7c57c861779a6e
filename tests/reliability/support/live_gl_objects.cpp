/*
 * Tests every name from 1 to highest_name as a program and as a shader, so live objects named
 * above the bound go uncounted.
 */
#include "tests/reliability/support/live_gl_objects.h"

#include <epoxy/gl.h>

namespace reliability {

LiveGlObjects live_gl_objects(unsigned int highest_name) {
    LiveGlObjects live;
    for (GLuint name = 1; name <= highest_name; ++name) {
        if (glIsProgram(name) == GL_TRUE) ++live.programs;
        if (glIsShader(name) == GL_TRUE) ++live.shaders;
    }
    return live;
}

}  // namespace reliability
