// A picture read back from a window, top row first, and the colour comparisons that the
// end-to-end checks make on a few chosen pixels. Plain data; any thread.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, Rgb colour);

// True when every channel differs by at most tolerance.
bool near(Rgb a, Rgb b, int tolerance = 8);

inline constexpr Rgb white{255, 255, 255};
inline constexpr Rgb black{0, 0, 0};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // width * height, rows top first

    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// True when every pixel of a grid of points over the picture (corners and edges included) is
// near the colour: enough to tell one flat colour from another or from a logo.
bool mostly(const Picture& picture, Rgb colour, int tolerance = 8);

// Describes the grid's pixels that are not near the colour, for failure messages.
std::string describe_mismatches(const Picture& picture, Rgb colour, int tolerance = 8);

}  // namespace e2e
