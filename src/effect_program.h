// The effect program: built from the built-in texts at start-up, and replaced on any frame in
// which "effect1.vert" and "effect1.frag" both read and build. Every failure of the reload is
// silent and keeps the current program.
#pragma once

#include <string_view>

#include "platform/gl/display.h"
#include "platform/gl/program.h"

namespace host {

inline constexpr const char* effect_vertex_path = "effect1.vert";
inline constexpr const char* effect_fragment_path = "effect1.frag";

// The request of both builds; only the texts differ. The program must match the quad's vertices.
gl::ProgramRequest effect_build_request(std::string_view vertex_text,
                                        std::string_view fragment_text);

gl::Program build_builtin_effect(const gl::Display& display);

// Tries the two effect files; on success the new program replaces current, which is deleted
// only after the new one built.
void reload_effect(const gl::Display& display, gl::Program& current);

}  // namespace host
