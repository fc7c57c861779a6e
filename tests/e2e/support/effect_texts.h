// Effect texts that the end-to-end tests save as "effect1.vert" and "effect1.frag": stages that
// paint flat, distinctive colours, so that a few pixels tell which program drew a frame.
// Any thread.
#pragma once

#include <string>

#include "tests/e2e/support/picture.h"

namespace e2e {

inline constexpr const char* vertex_file = "effect1.vert";
inline constexpr const char* fragment_file = "effect1.frag";

// Distinct from the logo's greys, from the clear colour and from each other.
inline constexpr Rgb colour_a{255, 0, 255};
inline constexpr Rgb colour_b{0, 255, 255};
inline constexpr Rgb colour_c{255, 255, 0};
// Linear levels that framebuffer sRGB conversion would brighten to about (124, 170, 203).
inline constexpr Rgb colour_unconverted{51, 102, 153};

// Passes the quad through, as the built-in vertex stage does.
std::string vertex_text();

// Draws the quad at half its size: the frame's outer quarter keeps the clear colour.
std::string half_size_vertex_text();

// Paints every pixel in the colour.
std::string flat_fragment_text(Rgb colour);

}  // namespace e2e
