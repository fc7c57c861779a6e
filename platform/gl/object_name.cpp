/*
 * Deletes a name through its delete function unless the display's connection is lost.
 */
#include "platform/gl/object_name.h"

#include "platform/gl/display.h"

namespace gl {

void release_name(const Display& display, unsigned int name, DeleteName delete_name) {
    if (display.make_current_for_release()) delete_name(display, name);
}

}  // namespace gl
