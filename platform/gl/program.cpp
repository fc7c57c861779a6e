#include "platform/gl/program.h"

#include <epoxy/gl.h>

#include <utility>

#include "platform/gl/display.h"
#include "platform/gl/info_log.h"

namespace gl {
namespace {

GlslType classify(GLenum type) {
    switch (type) {
        case GL_FLOAT: return GlslType::float1;
        case GL_FLOAT_VEC2: return GlslType::vec2;
        case GL_SAMPLER_2D: return GlslType::sampler2d;
        default: return GlslType::other;
    }
}

// The calls of a build that GL 2.0 names apart for shaders and programs. A context that has
// shaders through the ARB extensions alone has only their shader-object forms, which take either
// kind of object; the parameter names have the same values in both.
struct ObjectCalls {
    PFNGLGETSHADERIVPROC shader_parameter;
    PFNGLGETPROGRAMIVPROC program_parameter;
    PFNGLGETSHADERINFOLOGPROC shader_log;
    PFNGLGETPROGRAMINFOLOGPROC program_log;
    PFNGLDELETESHADERPROC delete_shader;
    PFNGLDELETEPROGRAMPROC delete_program;
};

ObjectCalls object_calls(const Display& display) {
    if (display.features().core_shader_objects) {
        return {glGetShaderiv,       glGetProgramiv, glGetShaderInfoLog,
                glGetProgramInfoLog, glDeleteShader, glDeleteProgram};
    }
    return {glGetObjectParameterivARB, glGetObjectParameterivARB, glGetInfoLogARB,
            glGetInfoLogARB,           glDeleteObjectARB,         glDeleteObjectARB};
}

// The driver's info log of a shader or a program, without its trailing NUL and line feeds.
template <class GetParameter, class GetLog>
std::string info_log(GLuint object, GetParameter get_parameter, GetLog get_log) {
    GLint length = 0;
    get_parameter(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) get_log(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// Owns one shader object for the length of a build.
struct Shader {
    GLuint name;
    const ObjectCalls& calls;
    Shader(GLenum stage, const ObjectCalls& calls) : name(glCreateShader(stage)), calls(calls) {}
    ~Shader() { calls.delete_shader(name); }
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
};

Result<Done> compile(const Shader& shader, std::string_view text, const char* stage) {
    if (text.find('\0') != std::string_view::npos) {
        return Failure{std::string("compilation failed: the ") + stage +
                       " stage text holds a NUL byte"};
    }
    const GLchar* source = text.data();
    const GLint length = static_cast<GLint>(text.size());
    glShaderSource(shader.name, 1, &source, &length);
    glCompileShader(shader.name);
    GLint compiled = GL_FALSE;
    shader.calls.shader_parameter(shader.name, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        return Failure{
            std::string("compilation failed: ") + stage + " stage: " +
            info_log(shader.name, shader.calls.shader_parameter, shader.calls.shader_log)};
    }
    return Done{};
}

std::string strip_array_suffix(std::string name) {
    if (name.size() > 3 && name.ends_with("[0]")) name.resize(name.size() - 3);
    return name;
}

template <class GetActive, class GetLocation>
std::vector<ActiveVariable> read_actives(const ObjectCalls& calls, GLuint program,
                                         GLenum count_query, GLenum length_query,
                                         GetActive get_active, GetLocation get_location) {
    GLint count = 0, max_length = 0;
    calls.program_parameter(program, count_query, &count);
    calls.program_parameter(program, length_query, &max_length);
    std::vector<ActiveVariable> actives;
    std::string buffer(static_cast<std::size_t>(max_length > 0 ? max_length : 1), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        get_active(program, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length,
                   &size, &type, buffer.data());
        std::string name(buffer.data(), static_cast<std::size_t>(length));
        GLint location = get_location(program, name.c_str());
        actives.push_back(ActiveVariable{strip_array_suffix(std::move(name)), classify(type), type,
                                         size, location});
    }
    return actives;
}

std::vector<std::string> read_blocks(const ContextFeatures& features, const ObjectCalls& calls,
                                     GLuint program) {
    std::vector<std::string> blocks;
    auto read_interface = [&](GLenum interface) {
        GLint count = 0, max_length = 0;
        glGetProgramInterfaceiv(program, interface, GL_ACTIVE_RESOURCES, &count);
        glGetProgramInterfaceiv(program, interface, GL_MAX_NAME_LENGTH, &max_length);
        std::string buffer(static_cast<std::size_t>(max_length > 0 ? max_length : 1), '\0');
        for (GLint i = 0; i < count; ++i) {
            GLsizei length = 0;
            glGetProgramResourceName(program, interface, static_cast<GLuint>(i),
                                     static_cast<GLsizei>(buffer.size()), &length, buffer.data());
            blocks.push_back(strip_array_suffix(buffer.substr(0, static_cast<std::size_t>(length))));
        }
    };
    // The query takes an interface only where the context has that kind of block.
    if (features.program_interface_query) {
        if (features.uniform_blocks) read_interface(GL_UNIFORM_BLOCK);
        if (features.storage_blocks) read_interface(GL_SHADER_STORAGE_BLOCK);
    } else if (features.uniform_blocks) {
        GLint count = 0;
        calls.program_parameter(program, GL_ACTIVE_UNIFORM_BLOCKS, &count);
        for (GLint i = 0; i < count; ++i) {
            char name[256];
            GLsizei length = 0;
            glGetActiveUniformBlockName(program, static_cast<GLuint>(i), sizeof name, &length, name);
            blocks.push_back(strip_array_suffix(std::string(name, static_cast<std::size_t>(length))));
        }
    }
    return blocks;
}

Result<Done> check_vertex_inputs(const std::vector<ActiveVariable>& attributes) {
    for (const ActiveVariable& attribute : attributes) {
        if (attribute.name.starts_with("gl_")) continue;
        if (attribute.name != "position" && attribute.name != "tex_coords") {
            return Failure{"unsupported vertex input: \"" + attribute.name +
                           "\" is not fed by the vertex buffer"};
        }
        if (attribute.type != GlslType::vec2 || attribute.array_size != 1) {
            return Failure{"unsupported vertex input: \"" + attribute.name + "\" is " +
                           glsl_type_name(attribute.gl_type) +
                           (attribute.array_size != 1 ? " array" : "") + ", the data is one vec2"};
        }
    }
    return Done{};
}

}  // namespace

std::string shader_info_log(unsigned int shader) {
    return info_log(shader, glGetShaderiv, glGetShaderInfoLog);
}

std::string program_info_log(unsigned int program) {
    return info_log(program, glGetProgramiv, glGetProgramInfoLog);
}

std::string glsl_type_name(unsigned int gl_type) {
    switch (gl_type) {
        case GL_FLOAT: return "float";
        case GL_FLOAT_VEC2: return "vec2";
        case GL_FLOAT_VEC3: return "vec3";
        case GL_FLOAT_VEC4: return "vec4";
        case GL_INT: return "int";
        case GL_INT_VEC2: return "ivec2";
        case GL_UNSIGNED_INT: return "uint";
        case GL_BOOL: return "bool";
        case GL_DOUBLE: return "double";
        case GL_FLOAT_MAT2: return "mat2";
        case GL_FLOAT_MAT4: return "mat4";
        case GL_SAMPLER_2D: return "sampler2D";
        case GL_SAMPLER_3D: return "sampler3D";
        case GL_SAMPLER_CUBE: return "samplerCube";
        case GL_INT_SAMPLER_2D: return "isampler2D";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "type 0x%04x", gl_type);
            return text;
        }
    }
}

Result<Program> Program::build(const Display& display, const ProgramRequest& request) {
    display.make_current();
    const ObjectCalls calls = object_calls(display);
    Shader vertex(GL_VERTEX_SHADER, calls);
    if (auto compiled = compile(vertex, request.vertex_text, "vertex"); !compiled) {
        return compiled.failure();
    }
    Shader fragment(GL_FRAGMENT_SHADER, calls);
    if (auto compiled = compile(fragment, request.fragment_text, "fragment"); !compiled) {
        return compiled.failure();
    }

    Program program(display, glCreateProgram());
    glAttachShader(program.name_, vertex.name);
    glAttachShader(program.name_, fragment.name);
    glLinkProgram(program.name_);
    glDetachShader(program.name_, vertex.name);
    glDetachShader(program.name_, fragment.name);
    GLint linked = GL_FALSE;
    calls.program_parameter(program.name_, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        return Failure{"linking failed: " +
                       info_log(program.name_, calls.program_parameter, calls.program_log)};
    }

    program.attributes_ = read_actives(calls, program.name_, GL_ACTIVE_ATTRIBUTES,
                                       GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, glGetActiveAttrib,
                                       glGetAttribLocation);
    if (auto fed = check_vertex_inputs(program.attributes_); !fed) return fed.failure();
    program.uniforms_ = read_actives(calls, program.name_, GL_ACTIVE_UNIFORMS,
                                     GL_ACTIVE_UNIFORM_MAX_LENGTH, glGetActiveUniform,
                                     glGetUniformLocation);
    program.blocks_ = read_blocks(display.features(), calls, program.name_);
    program.output_is_srgb_ = request.output_is_srgb;
    program.program_sets_point_size_ = request.program_sets_point_size;
    return program;
}

Program::Program(Program&& other) noexcept
    : display_(std::exchange(other.display_, nullptr)),
      name_(std::exchange(other.name_, 0)),
      attributes_(std::move(other.attributes_)),
      uniforms_(std::move(other.uniforms_)),
      blocks_(std::move(other.blocks_)),
      output_is_srgb_(other.output_is_srgb_),
      program_sets_point_size_(other.program_sets_point_size_) {}

Program& Program::operator=(Program&& other) noexcept {
    if (this != &other) {
        release();
        display_ = std::exchange(other.display_, nullptr);
        name_ = std::exchange(other.name_, 0);
        attributes_ = std::move(other.attributes_);
        uniforms_ = std::move(other.uniforms_);
        blocks_ = std::move(other.blocks_);
        output_is_srgb_ = other.output_is_srgb_;
        program_sets_point_size_ = other.program_sets_point_size_;
    }
    return *this;
}

Program::~Program() { release(); }

void Program::release() {
    if (name_ == 0) return;
    if (display_->make_current_for_release()) object_calls(*display_).delete_program(name_);
    name_ = 0;
}

const ActiveVariable* Program::find_uniform(std::string_view name) const {
    for (const ActiveVariable& uniform : uniforms_) {
        if (uniform.name == name) return &uniform;
    }
    return nullptr;
}

bool Program::has_block(std::string_view name) const {
    for (const std::string& block : blocks_) {
        if (block == name) return true;
    }
    return false;
}

}  // namespace gl
