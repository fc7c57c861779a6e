/*
 * Builds a linked GL program from vertex and fragment text and records what it exposes: active
 * attributes, active uniforms and block names. Build compiles each stage into a shader owned only
 * for the build, links, detaches the shaders and reads the linked interface, failing with the
 * driver's log or a description of the first mismatch. Queries and deletes go through ObjectCalls,
 * which picks the GL 2.0 calls or the ARB shader-object calls by the display's features, so the
 * build and the later deletion use the same family. Frame draws look uniforms and blocks up by
 * name afterwards.
 */
#include "platform/gl/program.h"

#include <epoxy/gl.h>

#include <utility>

#include "platform/gl/display.h"
#include "platform/gl/info_log.h"

namespace gl {
namespace {

// Only the three types that the uniform and input checks compare against are told apart; every
// other type becomes other, and ActiveVariable keeps the exact enum beside it.
GlslType classify(GLenum type) {
    switch (type) {
        case GL_FLOAT:
            return GlslType::float1;
        case GL_FLOAT_VEC2:
            return GlslType::vec2;
        case GL_SAMPLER_2D:
            return GlslType::sampler2d;
        default:
            return GlslType::other;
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

// All fields of one result come from the same family, so parameter queries, logs and deletes never
// mix core and ARB calls.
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
    // The reported length counts the NUL; zero or less leaves the log empty without calling
    // get_log. Example: "error\n" reported as 7 reads 7 bytes and trims to "error".
    std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) get_log(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

void delete_shader(const Display& display, unsigned int name) {
    // The call family is picked again from the display's features at deletion time rather than
    // stored.
    object_calls(display).delete_shader(name);
}

// A shader object lives for the length of a build.
using ShaderName = ObjectName<delete_shader>;

Result<Done> compile(const ObjectCalls& calls, GLuint shader, std::string_view text,
                     const char* stage) {
    // The text is passed with an explicit length, and a NUL inside it is refused before any GL
    // call.
    if (text.find('\0') != std::string_view::npos) {
        return Failure{std::string("compilation failed: the ") + stage +
                       " stage text holds a NUL byte"};
    }
    const GLchar* source = text.data();
    const GLint length = static_cast<GLint>(text.size());
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    calls.shader_parameter(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        return Failure{std::string("compilation failed: ") + stage +
                       " stage: " + info_log(shader, calls.shader_parameter, calls.shader_log)};
    }
    return Done{};
}

std::string strip_array_suffix(std::string name) {
    // Arrays report their name with "[0]" appended; stripping it lets a lookup by the bare name
    // match. "weights[0]" becomes "weights"; a name that is only "[0]" is kept.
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
    // The buffer holds the longest name plus its NUL; a size of at least 1 keeps data() writable
    // when nothing is active.
    std::string buffer(static_cast<std::size_t>(max_length > 0 ? max_length : 1), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        get_active(program, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length,
                   &size, &type, buffer.data());
        std::string name(buffer.data(), static_cast<std::size_t>(length));
        // The location is asked for with the name as reported, before its suffix is stripped.
        GLint location = get_location(program, name.c_str());
        // size is the array length, 1 for a variable that is not an array.
        actives.push_back(ActiveVariable{strip_array_suffix(std::move(name)), classify(type), type,
                                         size, location});
    }
    return actives;
}

std::vector<std::string> read_blocks(const ContextFeatures& features, const ObjectCalls& calls,
                                     GLuint program) {
    std::vector<std::string> blocks;
    // Reads every resource name of one interface through the program interface query, into a
    // buffer sized by its longest name.
    auto read_interface = [&](GLenum interface) {
        GLint count = 0, max_length = 0;
        glGetProgramInterfaceiv(program, interface, GL_ACTIVE_RESOURCES, &count);
        glGetProgramInterfaceiv(program, interface, GL_MAX_NAME_LENGTH, &max_length);
        std::string buffer(static_cast<std::size_t>(max_length > 0 ? max_length : 1), '\0');
        for (GLint i = 0; i < count; ++i) {
            GLsizei length = 0;
            glGetProgramResourceName(program, interface, static_cast<GLuint>(i),
                                     static_cast<GLsizei>(buffer.size()), &length, buffer.data());
            blocks.push_back(
                strip_array_suffix(buffer.substr(0, static_cast<std::size_t>(length))));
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
            // A name longer than 255 characters comes back cut to fit this buffer, with its NUL.
            char name[256];
            GLsizei length = 0;
            glGetActiveUniformBlockName(program, static_cast<GLuint>(i), sizeof name, &length,
                                        name);
            blocks.push_back(
                strip_array_suffix(std::string(name, static_cast<std::size_t>(length))));
        }
    }
    return blocks;
}

// The GLSL type, as the driver names it, that a vertex stage reads a binding entry's data as.
GLenum read_as(AttributeType type) {
    switch (type) {
        case AttributeType::float2:
            return GL_FLOAT_VEC2;
    }
    // A type not handled gives GL_NONE, which matches no active input, so check_vertex_inputs
    // reports a mismatch.
    return GL_NONE;
}

const VertexAttribute* find_entry(const VertexBinding& binding, const std::string& name) {
    for (const VertexAttribute& entry : binding.attributes) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

Result<Done> check_vertex_inputs(const std::vector<ActiveVariable>& attributes,
                                 const VertexBinding& binding) {
    for (const ActiveVariable& attribute : attributes) {
        // Built-in inputs, with the reserved gl_ prefix, are not fed from the buffer and are not
        // checked.
        if (attribute.name.starts_with("gl_")) continue;
        const VertexAttribute* entry = find_entry(binding, attribute.name);
        if (entry == nullptr) {
            return Failure{"unsupported vertex input: \"" + attribute.name +
                           "\" is not fed by the vertex buffer"};
        }
        const GLenum data_type = read_as(entry->type);
        // Example: an input declared vec3 against a float2 entry fails with "is vec3, the data is
        // one vec2".
        if (attribute.gl_type != data_type || attribute.array_size != 1) {
            return Failure{"unsupported vertex input: \"" + attribute.name + "\" is " +
                           glsl_type_name(attribute.gl_type) +
                           (attribute.array_size != 1 ? " array" : "") + ", the data is one " +
                           glsl_type_name(data_type)};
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
        case GL_FLOAT:
            return "float";
        case GL_FLOAT_VEC2:
            return "vec2";
        case GL_FLOAT_VEC3:
            return "vec3";
        case GL_FLOAT_VEC4:
            return "vec4";
        case GL_INT:
            return "int";
        case GL_INT_VEC2:
            return "ivec2";
        case GL_UNSIGNED_INT:
            return "uint";
        case GL_BOOL:
            return "bool";
        case GL_DOUBLE:
            return "double";
        case GL_FLOAT_MAT2:
            return "mat2";
        case GL_FLOAT_MAT4:
            return "mat4";
        case GL_SAMPLER_2D:
            return "sampler2D";
        case GL_SAMPLER_3D:
            return "sampler3D";
        case GL_SAMPLER_CUBE:
            return "samplerCube";
        case GL_INT_SAMPLER_2D:
            return "isampler2D";
        default: {
            char text[32];
            // A type not listed comes out as "type 0x" and at least four hex digits of its enum.
            std::snprintf(text, sizeof text, "type 0x%04x", gl_type);
            return text;
        }
    }
}

void delete_program(const Display& display, unsigned int name) {
    object_calls(display).delete_program(name);
}

Result<Program> Program::build(const Display& display, const ProgramRequest& request) {
    display.make_current();
    const ObjectCalls calls = object_calls(display);
    // Each shader is owned by a ShaderName, so every early return from build deletes the shaders
    // made so far.
    const ShaderName vertex(display, glCreateShader(GL_VERTEX_SHADER));
    if (auto compiled = compile(calls, vertex.name(), request.vertex_text, "vertex"); !compiled) {
        return compiled.failure();
    }
    const ShaderName fragment(display, glCreateShader(GL_FRAGMENT_SHADER));
    if (auto compiled = compile(calls, fragment.name(), request.fragment_text, "fragment");
        !compiled) {
        return compiled.failure();
    }

    // The program is owned the same way: a failing link or input check deletes it as program goes
    // out of scope.
    Program program(ProgramName(display, glCreateProgram()));
    const GLuint name = program.name();
    glAttachShader(name, vertex.name());
    glAttachShader(name, fragment.name());
    glLinkProgram(name);
    // Detached after linking, so deleting the shaders when build returns frees them; the linked
    // program no longer needs them.
    glDetachShader(name, vertex.name());
    glDetachShader(name, fragment.name());
    GLint linked = GL_FALSE;
    calls.program_parameter(name, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        return Failure{"linking failed: " +
                       info_log(name, calls.program_parameter, calls.program_log)};
    }

    program.attributes_ =
        read_actives(calls, name, GL_ACTIVE_ATTRIBUTES, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH,
                     glGetActiveAttrib, glGetAttribLocation);
    // Inputs are checked before uniforms are read, so a program that the vertex buffer cannot feed
    // fails without further queries.
    if (auto fed = check_vertex_inputs(program.attributes_, request.vertex_binding); !fed) {
        return fed.failure();
    }
    program.uniforms_ = read_actives(calls, name, GL_ACTIVE_UNIFORMS, GL_ACTIVE_UNIFORM_MAX_LENGTH,
                                     glGetActiveUniform, glGetUniformLocation);
    program.blocks_ = read_blocks(display.features(), calls, name);
    // The request's sRGB and point-size flags are kept for the draw state that Frame sets before
    // each draw.
    program.output_is_srgb_ = request.output_is_srgb;
    program.program_sets_point_size_ = request.program_sets_point_size;
    return program;
}

// A linear search by exact name; array uniforms match by their name without "[0]".
const ActiveVariable* Program::find_uniform(std::string_view name) const {
    for (const ActiveVariable& uniform : uniforms_) {
        if (uniform.name == name) return &uniform;
    }
    return nullptr;
}

// Block names are stored stripped too, so "lights" matches a block array reported as "lights[0]".
bool Program::has_block(std::string_view name) const {
    for (const std::string& block : blocks_) {
        if (block == name) return true;
    }
    return false;
}

}  // namespace gl
