/*
 * Builds, owns and draws the baseline picture in raw OpenGL. make compiles the embedded shader
 * texts into one program, looks up three uniform locations, and uploads the quad's vertices and
 * indices under a vertex array of its own, checking glGetError once at the end. bind then selects
 * the default framebuffer, that vertex array and the texture on unit 0, and draw sets the program
 * and its uniforms and issues one indexed draw. The move constructor zeroes the source's names,
 * and the destructor frees only when program_ is nonzero, so a moved-from object frees nothing.
 */
#include "bench/baseline_draw.h"

#include <epoxy/gl.h>

#include <utility>

#include "src/embedded_data.h"
#include "src/quad.h"

namespace bench {
namespace {

// Compile status is not checked here; a shader that failed to compile makes the link fail, and
// compile_and_link checks the link.
GLuint compile(GLenum stage, const std::string& text) {
    GLuint shader = glCreateShader(stage);
    const GLchar* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Yields the program, 0 on failure.
GLuint compile_and_link(const std::string& vertex_text, const std::string& fragment_text) {
    GLuint vertex = compile(GL_VERTEX_SHADER, vertex_text);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_text);
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // The shaders can be detached and deleted right after the link because the linked program
    // keeps its own executable.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        // The program object is deleted on failure, so the caller gets 0 and has nothing to free.
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace

std::optional<BaselineDraw> BaselineDraw::make(std::string& failure) {
    BaselineDraw made;
    made.program_ = compile_and_link(std::string(embedded::effect_vertex_text()),
                                     std::string(embedded::effect_fragment_text()));
    // On this path program_ is still 0, so the destructor of made frees nothing.
    if (made.program_ == 0) {
        failure = "the built-in texts did not build";
        return std::nullopt;
    }
    // A location is -1 when the program lacks that uniform; glUniform calls on -1 are silently
    // ignored, so draw needs no check.
    made.tex_ = glGetUniformLocation(made.program_, "tex");
    made.global_time_ = glGetUniformLocation(made.program_, "iGlobalTime");
    made.resolution_ = glGetUniformLocation(made.program_, "iResolution");

    glGenVertexArrays(1, &made.vertex_array_);
    // The vertex array must be bound before the attribute pointers and the element buffer, because
    // it records both.
    glBindVertexArray(made.vertex_array_);
    glGenBuffers(1, &made.vertices_);
    glBindBuffer(GL_ARRAY_BUFFER, made.vertices_);
    glBufferData(GL_ARRAY_BUFFER, sizeof host::quad_vertices, host::quad_vertices.data(),
                 GL_STATIC_DRAW);
    for (const gl::VertexAttribute& attribute : host::Vertex::binding().attributes) {
        const GLint location = glGetAttribLocation(made.program_, attribute.name);
        // Attributes that the program does not use have no location and are skipped.
        if (location < 0) continue;
        glEnableVertexAttribArray(static_cast<GLuint>(location));
        // Every attribute is read as two floats; the offset is passed as a pointer, as GL expects
        // while an array buffer is bound.
        glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE,
                              sizeof(host::Vertex),
                              reinterpret_cast<const void*>(attribute.offset));
    }
    glGenBuffers(1, &made.indices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made.indices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof host::quad_indices, host::quad_indices.data(),
                 GL_STATIC_DRAW);
    // The vertex array is unbound before any buffer, so its element-buffer binding stays;
    // unbinding GL_ARRAY_BUFFER afterwards does not touch the array's attribute pointers.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // One check covers every call above, and any error left pending from earlier too. On failure
    // program_ is nonzero, so made's destructor frees what was made.
    if (glGetError() != GL_NO_ERROR) {
        failure = "the quad's upload failed";
        return std::nullopt;
    }
    return made;
}

BaselineDraw::BaselineDraw(BaselineDraw&& other) noexcept
    : program_(std::exchange(other.program_, 0)),
      vertex_array_(std::exchange(other.vertex_array_, 0)),
      vertices_(std::exchange(other.vertices_, 0)),
      indices_(std::exchange(other.indices_, 0)),
      tex_(other.tex_),
      global_time_(other.global_time_),
      resolution_(other.resolution_) {}

BaselineDraw::~BaselineDraw() {
    if (program_ == 0) return;
    glDeleteBuffers(1, &indices_);
    glDeleteBuffers(1, &vertices_);
    glDeleteVertexArrays(1, &vertex_array_);
    glDeleteProgram(program_);
}

void BaselineDraw::bind(unsigned int texture) const {
    // Framebuffer 0 is the window's own, so the draw goes to the screen.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(vertex_array_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void BaselineDraw::draw(float global_time, float width, float height) const {
    glUseProgram(program_);
    // The sampler reads unit 0, the unit that bind fills.
    glUniform1i(tex_, 0);
    glUniform1f(global_time_, global_time);
    glUniform2f(resolution_, width, height);
    // Relies on bind having bound the vertex array, whose element buffer supplies the indices from
    // offset 0.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(host::quad_indices.size()), GL_UNSIGNED_SHORT,
                   nullptr);
}

}  // namespace bench
