/*
 * Offscreen drawing for the effect's GPU tests, all on the test program's display. A RenderTarget
 * owns a colour texture attached to its own framebuffer. draw_effect clears that framebuffer, sets
 * the uniforms and the "tex" unit, draws the quad and waits for the GPU, so that read_floats or
 * read_bytes, called afterwards, read the finished pixels. Each call leaves framebuffer 0 and
 * program 0 bound.
 */
#include "tests/gpu/effect/effect_gl.h"

#include <epoxy/gl.h>

#include <cstddef>

#include "platform/gl/indexed_draw.h"
#include "src/graphics_stages.h"
#include "tests/gpu/gl/display_fixture.h"

namespace effect_test {

gl::Display& display() { return gpu_test::program_display().display(); }

Result<gl::Program> build_fragment(std::string_view fragment_text) {
    return gpu_test::build_fragment(display(), fragment_text);
}

Quad::Quad()
    : vertices(host::make_vertex_buffer(display())), indices(host::make_index_buffer(display())) {}

// Deleter for FramebufferName. The display is not used, and the name is passed by address because
// glDeleteFramebuffers takes an array.
void delete_framebuffer(const gl::Display&, unsigned int name) { glDeleteFramebuffers(1, &name); }

RenderTarget::RenderTarget(int width, int height, TargetFormat format)
    : width_(width), height_(height) {
    // One local name serves the texture and then the framebuffer; each is handed to its owning
    // wrapper right after its glGen call.
    GLuint name = 0;
    glGenTextures(1, &name);
    colour_ = gl::TextureName(display(), name);
    glBindTexture(GL_TEXTURE_2D, colour_.name());
    // GL_RGBA32F keeps negative values and values above 1, which the picture test checks; GL_RGBA8
    // stores normalized bytes clamped to 0..1.
    if (format == TargetFormat::Float) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &name);
    framebuffer_ = FramebufferName(display(), name);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.name());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_.name(), 0);
    // A failed framebuffer does not stop the constructor; callers have to check complete().
    // Unbinding afterwards leaves framebuffer 0 for any later draw.
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<float> RenderTarget::read_floats() const {
    std::vector<float> pixels(static_cast<std::size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.name());
    // With pack alignment 1, rows are read with no padding, so they fit the width * height * 4
    // vector exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixels;
}

std::vector<std::uint8_t> RenderTarget::read_bytes() const {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.name());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixels;
}

void draw_effect(const Quad& quad, const gl::Program& program, const RenderTarget& target,
                 const std::vector<Uniform>& uniforms, const gl::Texture2d* texture) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer());
    glViewport(0, 0, target.width(), target.height());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // Any pixel the quad does not cover reads back as (0, 0, 0, 1).
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program.name());
    // A uniform the program lacks is skipped. Size selects the call: iResolution with size 2
    // becomes glUniform2f(160, 120), and any size other than 1 to 3 sends all four components.
    for (const Uniform& uniform : uniforms) {
        const gl::ActiveVariable* active = program.find_uniform(uniform.name);
        if (active == nullptr) continue;
        const Vec4& v = uniform.value;
        switch (uniform.size) {
            case 1:
                glUniform1f(active->location, v[0]);
                break;
            case 2:
                glUniform2f(active->location, v[0], v[1]);
                break;
            case 3:
                glUniform3f(active->location, v[0], v[1], v[2]);
                break;
            default:
                glUniform4f(active->location, v[0], v[1], v[2], v[3]);
                break;
        }
    }
    // The texture is bound only if "tex" exists in the program; a null texture binds 0.
    if (const gl::ActiveVariable* tex = program.find_uniform("tex")) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture != nullptr ? texture->name() : 0);
        glUniform1i(tex->location, 0);
    }
    gl::draw_indexed(display(), quad.vertices, quad.indices, program);
    glUseProgram(0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // glFinish makes sure the draw has completed before the pixels are read back.
    glFinish();
}

gl::Texture2d make_logo_texture(const std::vector<TexelRect>& marks) {
    gl::RawImage2d image;
    image.width = kLogoWidth;
    image.height = kLogoHeight;
    // Every byte starts at 255, giving opaque white. Marks then blacken RGB only, so alpha stays
    // 255, and overlapping marks give the same result.
    image.data.assign(static_cast<std::size_t>(kLogoWidth) * kLogoHeight * 4, 255);
    for (int y = 0; y < kLogoHeight; ++y) {
        for (int x = 0; x < kLogoWidth; ++x) {
            for (const TexelRect& mark : marks) {
                if (!mark.contains(x, y)) continue;
                std::uint8_t* texel =
                    &image.data[(static_cast<std::size_t>(y) * kLogoWidth + x) * 4];
                texel[0] = texel[1] = texel[2] = 0;
            }
        }
    }
    return gl::Texture2d::create(display(), image).value();
}

}  // namespace effect_test
