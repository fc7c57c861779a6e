// Counts the program and shader objects that live in the current OpenGL context, by asking the
// driver about every name up to a bound: the names of deleted objects answer no. Programs and
// shaders share one name space. Main thread, with the context current.
#pragma once

namespace reliability {

struct LiveGlObjects {
    int programs = 0;
    int shaders = 0;
};

LiveGlObjects live_gl_objects(unsigned int highest_name);

}  // namespace reliability
