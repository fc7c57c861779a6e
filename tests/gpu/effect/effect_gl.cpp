#include "tests/gpu/effect/effect_gl.h"

#include <cstddef>

#include "platform/gl/info_log.h"

namespace effect_test {

void delete_program(GLuint id) { glDeleteProgram(id); }
void delete_buffer(GLuint id) { glDeleteBuffers(1, &id); }
void delete_vertex_array(GLuint id) { glDeleteVertexArrays(1, &id); }
void delete_texture(GLuint id) { glDeleteTextures(1, &id); }
void delete_framebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }

namespace {

// The shader object is deleted at once; a linked program keeps what it needs.
GLuint compile(GLenum stage, std::string_view text, std::string& error) {
    GLuint shader = glCreateShader(stage);
    const GLchar* source = text.data();
    const GLint length = static_cast<GLint>(text.size());
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = (stage == GL_VERTEX_SHADER ? "vertex stage: " : "fragment stage: ") +
                gl::shader_info_log(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

struct Vertex {
    float position[2];
    float tex_coords[2];
};

}  // namespace

BuiltProgram build_program(std::string_view vertex_text, std::string_view fragment_text) {
    BuiltProgram built;
    GLuint vertex = compile(GL_VERTEX_SHADER, vertex_text, built.error);
    if (vertex == 0) return built;
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_text, built.error);
    if (fragment == 0) {
        glDeleteShader(vertex);
        return built;
    }
    ProgramName program(glCreateProgram());
    glAttachShader(program.get(), vertex);
    glAttachShader(program.get(), fragment);
    glLinkProgram(program.get());
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program.get(), GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        built.error = "link: " + gl::program_info_log(program.get());
        return built;
    }
    built.program = std::move(program);
    return built;
}

Quad::Quad() {
    static constexpr Vertex kVertices[] = {
        {{1.0f, 1.0f}, {1.0f, 1.0f}},
        {{-1.0f, 1.0f}, {0.0f, 1.0f}},
        {{-1.0f, -1.0f}, {0.0f, 0.0f}},
        {{1.0f, -1.0f}, {1.0f, 0.0f}},
    };
    static constexpr GLushort kIndices[] = {0, 1, 2, 0, 2, 3};
    GLuint name = 0;
    glGenVertexArrays(1, &name);
    vertex_array_ = VertexArrayName(name);
    glGenBuffers(1, &name);
    vertices_ = BufferName(name);
    glGenBuffers(1, &name);
    indices_ = BufferName(name);
    glBindVertexArray(vertex_array_.get());
    glBindBuffer(GL_ARRAY_BUFFER, vertices_.get());
    glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
    glBindVertexArray(0);
}

void Quad::draw(GLuint program) const {
    glBindVertexArray(vertex_array_.get());
    glBindBuffer(GL_ARRAY_BUFFER, vertices_.get());
    const struct {
        const char* name;
        std::size_t offset;
    } attributes[] = {{"position", offsetof(Vertex, position)},
                      {"tex_coords", offsetof(Vertex, tex_coords)}};
    for (const auto& attribute : attributes) {
        const GLint location = glGetAttribLocation(program, attribute.name);
        if (location < 0) continue;
        glEnableVertexAttribArray(static_cast<GLuint>(location));
        glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(attribute.offset));
    }
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    glBindVertexArray(0);
}

RenderTarget::RenderTarget(int width, int height, TargetFormat format)
    : width_(width), height_(height) {
    GLuint name = 0;
    glGenTextures(1, &name);
    colour_ = TextureName(name);
    glBindTexture(GL_TEXTURE_2D, colour_.get());
    if (format == TargetFormat::Float) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &name);
    framebuffer_ = FramebufferName(name);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_.get(), 0);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<float> RenderTarget::read_floats() const {
    std::vector<float> pixels(static_cast<std::size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.get());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixels;
}

std::vector<std::uint8_t> RenderTarget::read_bytes() const {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.get());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixels;
}

void draw_effect(const Quad& quad, GLuint program, const RenderTarget& target,
                 const std::vector<Uniform>& uniforms, GLuint texture) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer());
    glViewport(0, 0, target.width(), target.height());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    for (const Uniform& uniform : uniforms) {
        const GLint location = glGetUniformLocation(program, uniform.name.c_str());
        if (location < 0) continue;
        const Vec4& v = uniform.value;
        switch (uniform.size) {
            case 1:
                glUniform1f(location, v[0]);
                break;
            case 2:
                glUniform2f(location, v[0], v[1]);
                break;
            case 3:
                glUniform3f(location, v[0], v[1], v[2]);
                break;
            default:
                glUniform4f(location, v[0], v[1], v[2], v[3]);
                break;
        }
    }
    const GLint tex = glGetUniformLocation(program, "tex");
    if (tex >= 0) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(tex, 0);
    }
    quad.draw(program);
    glUseProgram(0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glFinish();
}

TextureName make_logo_texture(const std::vector<TexelRect>& marks) {
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(kLogoWidth) * kLogoHeight * 4, 255);
    for (int y = 0; y < kLogoHeight; ++y) {
        for (int x = 0; x < kLogoWidth; ++x) {
            for (const TexelRect& mark : marks) {
                if (!mark.contains(x, y)) continue;
                std::uint8_t* texel = &texels[(static_cast<std::size_t>(y) * kLogoWidth + x) * 4];
                texel[0] = texel[1] = texel[2] = 0;
            }
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    TextureName texture(name);
    glBindTexture(GL_TEXTURE_2D, texture.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kLogoWidth, kLogoHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace effect_test
