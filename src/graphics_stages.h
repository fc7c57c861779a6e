// The graphics stages of the start-up: the window request, the display, the logo texture and
// the quad's two buffers. Each ends the program with its own report when it fails.
#pragma once

#include "platform/gl/buffers.h"
#include "platform/gl/display.h"
#include "platform/gl/texture.h"
#include "platform/shell/window_request.h"

namespace host {

// Every field at its default but vertical sync, which is on.
shell::WindowRequest make_window_request();
gl::Display build_display(shell::WindowRequest request);
gl::Texture2d make_logo_texture(const gl::Display& display);
gl::VertexBuffer make_vertex_buffer(const gl::Display& display);
gl::IndexBuffer make_index_buffer(const gl::Display& display);

}  // namespace host
