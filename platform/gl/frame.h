// OpenGL object wrapper, a frame: drawing on the window's default framebuffer from its beginning
// to its finish, which presents it with a buffer swap. Every draw uses the default draw state: no
// depth or stencil test effect, no blending, no culling, filled polygons, the whole frame as
// viewport.
// Main thread only.
#pragma once

#include "platform/gl/uniforms.h"
#include "platform/result.h"
#include "platform/shell/window_event.h"

namespace gl {

class Display;
class VertexBuffer;
class IndexBuffer;
class Program;

class Frame {
  public:
    Frame(Frame&& other) noexcept;
    Frame& operator=(Frame&&) = delete;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    // A frame must be finished, except while a failure is on its way out: then it is let go
    // without being presented.
    ~Frame();

    shell::FramebufferSize size() const { return size_; }

    // The colour is linear, not sRGB-encoded.
    void clear_colour(float red, float green, float blue, float alpha);

    // One indexed draw of the whole index buffer. Each uniform value goes to the program's
    // active uniform of that name; a name the program lacks is skipped; a type that does not fit
    // the value, or a block of that name, fails the draw.
    Result<Done> draw(const VertexBuffer& vertices, const IndexBuffer& indices,
                      const Program& program, const UniformSet& uniforms);

    // Presents the frame; the frame is gone afterwards, whatever the outcome.
    Result<Done> finish();

  private:
    friend class Display;
    Frame(Display& display, shell::FramebufferSize size) : display_(&display), size_(size) {}

    Display* display_;
    shell::FramebufferSize size_;
    bool finished_ = false;
};

}  // namespace gl
