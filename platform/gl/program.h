// OpenGL object wrapper, programs: builds a program from vertex and fragment text, keeps its
// active attributes, uniforms and blocks from the build (so that drawing makes no per-name
// queries), and deletes it.
// Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gl/buffers.h"
#include "platform/gl/object_name.h"
#include "platform/result.h"

namespace gl {

class Display;

enum class GlslType {
    float1,
    vec2,
    sampler2d,
    other,
};

struct ActiveVariable {
    std::string name;  // without a trailing "[0]"
    GlslType type;
    unsigned int gl_type;  // the driver's type enum, for descriptions
    int array_size;        // 1 for a plain variable
    int location;
};

struct ProgramRequest {
    std::string_view vertex_text;
    std::string_view fragment_text;
    // The records that the program is drawn with: every vertex input that the vertex stage reads
    // must be an entry of theirs, read as the entry's type.
    VertexBinding vertex_binding;
    // No tessellation, geometry or transform-feedback stages: the demo has none.
    bool output_is_srgb = false;           // default: no, the written colours are linear
    bool program_sets_point_size = false;  // default: no
};

// Through the context's own calls for shader objects, whichever forms it has.
void delete_program(const Display& display, unsigned int name);
using ProgramName = ObjectName<delete_program>;

class Program {
  public:
    // Compiles and links the two stages. Fails when either text holds a NUL byte (a stage text
    // reaches the driver as one NUL-terminated string), when compiling or linking fails (the
    // description carries the driver's log), or when the vertex stage reads an input that the
    // request's vertex binding cannot feed: one that it has no entry for, or one that it reads
    // as anything but a single value of the entry's type.
    static Result<Program> build(const Display& display, const ProgramRequest& request);

    unsigned int name() const { return name_.name(); }
    const std::vector<ActiveVariable>& attributes() const { return attributes_; }
    const std::vector<ActiveVariable>& uniforms() const { return uniforms_; }
    // Names of the program's uniform and storage blocks.
    const std::vector<std::string>& blocks() const { return blocks_; }
    bool output_is_srgb() const { return output_is_srgb_; }
    bool program_sets_point_size() const { return program_sets_point_size_; }

    const ActiveVariable* find_uniform(std::string_view name) const;
    bool has_block(std::string_view name) const;

  private:
    explicit Program(ProgramName name) : name_(std::move(name)) {}

    ProgramName name_;
    std::vector<ActiveVariable> attributes_;
    std::vector<ActiveVariable> uniforms_;
    std::vector<std::string> blocks_;
    bool output_is_srgb_ = false;
    bool program_sets_point_size_ = false;
};

// The text form of a driver type enum, such as "vec2" or "int".
std::string glsl_type_name(unsigned int gl_type);

}  // namespace gl
