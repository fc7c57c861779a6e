/*
 * Runs one frame on a display: clearing, indexed draws with a program and its uniform values, and
 * presenting with a buffer swap. Each draw makes the context current, puts the program in use,
 * binds its uniform values, resets the fixed default draw state and hands the draw to
 * draw_indexed, so GL state left by earlier work does not carry into a draw. Textures take
 * consecutive units from unit 0, in the order of the uniform set. The destructor aborts the
 * process on a frame dropped unfinished, unless a failure is already on its way out.
 */
#include "platform/gl/frame.h"

#include <epoxy/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gl/display.h"
#include "platform/gl/indexed_draw.h"
#include "platform/gl/program.h"
#include "platform/gl/texture.h"
#include "platform/runtime/process_runtime.h"

namespace gl {
namespace {

constexpr GLuint first_texture_unit = 0;

struct Expected {
    GlslType type;
    const char* type_name;
};

// A value holding neither a texture nor a float is taken as the two-float pair, so the third
// alternative needs no test of its own.
Expected expected_for(const UniformValue& value) {
    if (std::holds_alternative<const Texture2d*>(value.value)) {
        return {GlslType::sampler2d, "sampler2D"};
    }
    if (std::holds_alternative<float>(value.value)) return {GlslType::float1, "float"};
    return {GlslType::vec2, "vec2"};
}

Result<Done> set_uniforms(const ContextFeatures& features, const Program& program,
                          const UniformSet& uniforms) {
    // Units restart at 0 for every draw: the first texture uniform gets unit 0, the second unit 1,
    // and so on.
    GLuint next_unit = first_texture_unit;
    for (const UniformValue& value : uniforms) {
        // The block test comes before the uniform lookup, so a value named after a block fails
        // instead of being skipped as absent.
        if (program.has_block(value.name)) {
            return Failure{std::string("uniform type mismatch: \"") + value.name +
                           "\" is a block in the program"};
        }
        const ActiveVariable* uniform = program.find_uniform(value.name);
        // A name the program does not have, for instance one the compiler dropped as unused, is
        // skipped and nothing is set for it.
        if (uniform == nullptr) continue;
        const Expected expected = expected_for(value);
        // Arrays are refused even when the element type fits: a float[4] uniform given one float
        // fails with "is declared float array, its value is float".
        if (uniform->type != expected.type || uniform->array_size != 1) {
            return Failure{std::string("uniform type mismatch: \"") + value.name +
                           "\" is declared " + glsl_type_name(uniform->gl_type) +
                           (uniform->array_size != 1 ? " array" : "") + ", its value is " +
                           expected.type_name};
        }
        if (const auto* texture = std::get_if<const Texture2d*>(&value.value)) {
            if (features.multitexture) {
                glActiveTexture(GL_TEXTURE0 + next_unit);
            } else if (next_unit != 0) {
                return Failure{std::string("unsupported uniform: \"") + value.name +
                               "\" needs a second texture unit, the context has one"};
            }
            glBindTexture(GL_TEXTURE_2D, (*texture)->name());
            // No sampler object: the texture's own parameters apply. Without sampler objects
            // there is none to unbind.
            if (features.sampler_objects) glBindSampler(next_unit, 0);
            // The sampler uniform holds the unit number, not the texture's name.
            glUniform1i(uniform->location, static_cast<GLint>(next_unit));
            ++next_unit;
        } else if (const auto* number = std::get_if<float>(&value.value)) {
            glUniform1f(uniform->location, *number);
        } else {
            const auto& pair = std::get<std::array<float, 2>>(value.value);
            glUniform2f(uniform->location, pair[0], pair[1]);
        }
    }
    return Done{};
}

void apply_default_draw_state(const Display& display, const Program& program,
                              shell::FramebufferSize size) {
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Mesa hands out an sRGB-capable framebuffer even when none was asked for; converting there
    // would brighten every pixel. Convert only where the framebuffer was asked to be sRGB-capable
    // and the program writes linear colours. A context without the switch never converts.
    if (display.features().framebuffer_srgb) {
        if (display.srgb_capable() && !program.output_is_srgb()) {
            glEnable(GL_FRAMEBUFFER_SRGB);
        } else {
            glDisable(GL_FRAMEBUFFER_SRGB);
        }
    }
    // Set or cleared on every draw, so the setting of one program never carries into the next
    // program's draw.
    if (program.program_sets_point_size()) {
        glEnable(GL_PROGRAM_POINT_SIZE);
    } else {
        glDisable(GL_PROGRAM_POINT_SIZE);
    }
}

}  // namespace

Frame::Frame(Frame&& other) noexcept
    : display_(other.display_),
      size_(other.size_),
      finished_(std::exchange(other.finished_, true)) {}

Frame::~Frame() {
    if (finished_) return;
    if (runtime::failure_in_flight()) {
        // Let go without presenting and without a second failure.
        return;
    }
    // The length sizeof message - 1 leaves out the terminating NUL.
    static const char message[] = "a frame was dropped without being finished\n";
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    std::abort();
}

void Frame::clear_colour(float red, float green, float blue, float alpha) {
    display_->make_current();
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // With the switch off, the clear colour is written unconverted; the scissor test and colour
    // mask are reset first so the whole framebuffer is cleared.
    if (display_->features().framebuffer_srgb) glDisable(GL_FRAMEBUFFER_SRGB);
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
}

Result<Done> Frame::draw(const VertexBuffer& vertices, const IndexBuffer& indices,
                         const Program& program, const UniformSet& uniforms) {
    display_->make_current();
    glUseProgram(program.name());
    // A uniform failure returns before the draw state is applied or anything is drawn; the program
    // is left in use.
    if (auto set = set_uniforms(display_->features(), program, uniforms); !set) {
        return set.failure();
    }
    apply_default_draw_state(*display_, program, size_);

    draw_indexed(*display_, vertices, indices, program);
    return Done{};
}

Result<Done> Frame::finish() {
    // Set before anything can fail, so a failed swap still ends the frame and the destructor does
    // not abort.
    finished_ = true;
    display_->make_current();
    if (auto swapped = display_->window().swap_buffers(); !swapped) return swapped.failure();
    // Only one error code is read here, and only a lost context fails the finish; any other code
    // read is dropped.
    if (glGetError() == GL_CONTEXT_LOST)
        return Failure{"context lost: the OpenGL context was lost"};
    return Done{};
}

}  // namespace gl
