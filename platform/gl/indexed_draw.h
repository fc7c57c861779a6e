// OpenGL object wrapper, the indexed draw: feeds each active vertex input of a program from the
// vertex buffer's binding entry of the same name and draws the whole index buffer, on the bound
// framebuffer with the draw state as it stands. A frame's draw ends with it.
// Main thread only, with the display's context current and the program in use.
#pragma once

#include "platform/gl/buffers.h"
#include "platform/gl/program.h"

namespace gl {

class Display;

void draw_indexed(Display& display, const VertexBuffer& vertices, const IndexBuffer& indices,
                  const Program& program);

}  // namespace gl
