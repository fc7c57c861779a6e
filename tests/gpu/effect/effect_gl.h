// Draws the effect's texts offscreen and reads the pixels back, for the effect's GPU tests: the
// demo's quad in the wrapper's buffers, a render target of floats or bytes, a logo-like texture,
// and a draw into a target with uniforms of any float vector type, which a frame (drawn on the
// window, with the demo's uniform types) cannot do. Programs come from gpu_test::build_fragment.
// Everything is made on the test program's display (gpu_test::program_display) and runs on the
// test's thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/buffers.h"
#include "platform/gl/display.h"
#include "platform/gl/object_name.h"
#include "platform/gl/program.h"
#include "platform/gl/texture.h"
#include "platform/result.h"

namespace effect_test {

// The test program's display, its context current.
gl::Display& display();

// A program of the built-in vertex text and the given fragment text, built as the demo builds
// its effect.
Result<gl::Program> build_fragment(std::string_view fragment_text);

using Vec4 = std::array<float, 4>;

// A uniform that the program does not have (unused, so dropped by the linker) is passed over,
// as the demo's own draw does.
struct Uniform {
    std::string name;
    int size = 1;  // 1 for a float, 2 for a vec2, ... 4 for a vec4
    Vec4 value{};
};

// The demo's full-window quad.
struct Quad {
    Quad();
    gl::VertexBuffer vertices;
    gl::IndexBuffer indices;
};

enum class TargetFormat { Float, Bytes };

void delete_framebuffer(const gl::Display& display, unsigned int name);
using FramebufferName = gl::ObjectName<delete_framebuffer>;

class RenderTarget {
  public:
    RenderTarget(int width, int height, TargetFormat format);
    int width() const { return width_; }
    int height() const { return height_; }
    bool complete() const { return complete_; }
    unsigned int framebuffer() const { return framebuffer_.name(); }
    // Rows from the bottom, four components a pixel.
    std::vector<float> read_floats() const;
    std::vector<std::uint8_t> read_bytes() const;

  private:
    int width_;
    int height_;
    gl::TextureName colour_;
    FramebufferName framebuffer_;
    bool complete_ = false;
};

// Clears the target to opaque black, then draws the quad with the program, the uniforms and the
// texture (none: texture 0) on unit 0 as "tex", over the whole target.
void draw_effect(const Quad& quad, const gl::Program& program, const RenderTarget& target,
                 const std::vector<Uniform>& uniforms, const gl::Texture2d* texture);

// A mark of a logo: a rectangle in texels, rows counted from the bottom (texture coordinate 0).
struct TexelRect {
    int x0, y0, x1, y1;  // half-open
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

inline constexpr int kLogoWidth = 575;
inline constexpr int kLogoHeight = 200;

// White RGBA with alpha 255 and black marks, made as the demo makes its logo texture.
gl::Texture2d make_logo_texture(const std::vector<TexelRect>& marks);

}  // namespace effect_test
