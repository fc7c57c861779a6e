// Draws the effect's texts offscreen and reads the pixels back, for the effect's GPU tests:
// move-only owners of GL names, a program built from two texts, the demo's quad, a render
// target of floats or bytes, and a logo-like texture. Needs a current GL context
// (gpu_test::OffscreenGl); everything runs on the test's thread.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace effect_test {

template <void (*Delete)(GLuint)>
class GlName {
  public:
    GlName() = default;
    explicit GlName(GLuint id) : id_(id) {}
    GlName(GlName&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    GlName& operator=(GlName&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;
    ~GlName() { reset(); }

    GLuint get() const { return id_; }
    bool empty() const { return id_ == 0; }

  private:
    void reset() {
        if (id_ != 0) Delete(id_);
        id_ = 0;
    }
    GLuint id_ = 0;
};

void delete_program(GLuint id);
void delete_buffer(GLuint id);
void delete_vertex_array(GLuint id);
void delete_texture(GLuint id);
void delete_framebuffer(GLuint id);

using ProgramName = GlName<delete_program>;
using BufferName = GlName<delete_buffer>;
using VertexArrayName = GlName<delete_vertex_array>;
using TextureName = GlName<delete_texture>;
using FramebufferName = GlName<delete_framebuffer>;

// An empty program and the driver's log when compiling or linking fails.
struct BuiltProgram {
    ProgramName program;
    std::string error;
};
BuiltProgram build_program(std::string_view vertex_text, std::string_view fragment_text);

using Vec4 = std::array<float, 4>;

// A uniform that the program does not have (unused, so dropped by the linker) is passed over,
// as the demo's own draw does.
struct Uniform {
    std::string name;
    int size = 1;  // 1 for a float, 2 for a vec2, ... 4 for a vec4
    Vec4 value{};
};

// The demo's full-window quad, fed to "position" and "tex_coords".
class Quad {
  public:
    Quad();
    void draw(GLuint program) const;

  private:
    VertexArrayName vertex_array_;
    BufferName vertices_;
    BufferName indices_;
};

enum class TargetFormat { Float, Bytes };

class RenderTarget {
  public:
    RenderTarget(int width, int height, TargetFormat format);
    int width() const { return width_; }
    int height() const { return height_; }
    bool complete() const { return complete_; }
    GLuint framebuffer() const { return framebuffer_.get(); }
    // Rows from the bottom, four components a pixel.
    std::vector<float> read_floats() const;
    std::vector<std::uint8_t> read_bytes() const;

  private:
    int width_;
    int height_;
    TextureName colour_;
    FramebufferName framebuffer_;
    bool complete_ = false;
};

// Clears the target to opaque black, then draws the quad with the program, the uniforms and the
// texture on unit 0 as "tex", over the whole target.
void draw_effect(const Quad& quad, GLuint program, const RenderTarget& target,
                 const std::vector<Uniform>& uniforms, GLuint texture);

// A mark of a logo: a rectangle in texels, rows counted from the bottom (texture coordinate 0).
struct TexelRect {
    int x0, y0, x1, y1;  // half-open
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

inline constexpr int kLogoWidth = 575;
inline constexpr int kLogoHeight = 200;

// White RGBA with alpha 255 and black marks, uploaded as the demo uploads its logo: repeat wrap,
// linear magnification, linear-mipmap-linear minification, a generated mipmap chain.
TextureName make_logo_texture(const std::vector<TexelRect>& marks);

}  // namespace effect_test
