// The data built into the program, byte for byte from the repository's files at build time:
// the logo (assets/logo.png) and the effect's two texts (shaders/).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

extern const unsigned char logo_png_bytes[];
extern const std::size_t logo_png_size;
extern const unsigned char effect_vert_bytes[];
extern const std::size_t effect_vert_size;
extern const unsigned char effect_frag_bytes[];
extern const std::size_t effect_frag_size;

namespace embedded {

inline std::span<const unsigned char> logo_png() { return {logo_png_bytes, logo_png_size}; }

inline std::string_view effect_vertex_text() {
    return {reinterpret_cast<const char*>(effect_vert_bytes), effect_vert_size};
}

inline std::string_view effect_fragment_text() {
    return {reinterpret_cast<const char*>(effect_frag_bytes), effect_frag_size};
}

}  // namespace embedded
