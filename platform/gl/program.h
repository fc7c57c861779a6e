// OpenGL object wrapper, programs: builds a program from vertex and fragment text, keeps its
// active attributes, uniforms and blocks from the build (so that drawing makes no per-name
// queries), and deletes it.
// Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
    // No tessellation, geometry or transform-feedback stages: the demo has none.
    bool output_is_srgb = false;           // default: no, the written colours are linear
    bool program_sets_point_size = false;  // default: no
};

class Program {
public:
    // Compiles and links the two stages. Fails when either text holds a NUL byte (a stage text
    // reaches the driver as one NUL-terminated string), when compiling or linking fails (the
    // description carries the driver's log), or when the vertex stage reads an input that the
    // quad's buffers cannot feed: anything but "position" or "tex_coords", each a single vec2.
    static Result<Program> build(const Display& display, const ProgramRequest& request);

    Program(Program&& other) noexcept;
    Program& operator=(Program&& other) noexcept;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    unsigned int name() const { return name_; }
    const std::vector<ActiveVariable>& attributes() const { return attributes_; }
    const std::vector<ActiveVariable>& uniforms() const { return uniforms_; }
    // Names of the program's uniform and storage blocks.
    const std::vector<std::string>& blocks() const { return blocks_; }
    bool output_is_srgb() const { return output_is_srgb_; }
    bool program_sets_point_size() const { return program_sets_point_size_; }

    const ActiveVariable* find_uniform(std::string_view name) const;
    bool has_block(std::string_view name) const;

private:
    Program(const Display& display, unsigned int name) : display_(&display), name_(name) {}
    void release();

    const Display* display_ = nullptr;
    unsigned int name_ = 0;
    std::vector<ActiveVariable> attributes_;
    std::vector<ActiveVariable> uniforms_;
    std::vector<std::string> blocks_;
    bool output_is_srgb_ = false;
    bool program_sets_point_size_ = false;
};

// The text form of a driver type enum, such as "vec2" or "int".
std::string glsl_type_name(unsigned int gl_type);

}  // namespace gl
