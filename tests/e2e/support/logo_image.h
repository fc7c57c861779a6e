// The repo's logo PNG decoded with libpng, and what the demo's window should show of it: the
// logo stretched over the whole window, upright. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/e2e/support/picture.h"

namespace e2e {

// Throws std::runtime_error when the file does not decode.
Picture load_png(const std::filesystem::path& path);

// The logo's grey level that a window of the given size shows at pixel (x, y) (top row 0), when
// the logo is stretched over the window with its top row at the window's top. Only where the
// logo is flat around that spot, so that the filtering between texels cannot matter; none
// elsewhere. With upside_down, as a window showing the logo flipped would.
std::optional<Rgb> stretched_logo_at(const Picture& logo, int width, int height, int x, int y,
                                     bool upside_down = false);

// The built-in effect adds the logo over its scene: where the logo is white the window is white,
// inside the logo's black marks it shows the scene. Its top rows are the scene's miss band,
// opaque black without the logo (about 15 % of a 4:3 window); the comparison leaves out the top
// fifth of the window for it.
struct LogoComparison {
    int white = 0;            // grid points below the band where the logo is flat white
    int white_shown = 0;      // of those, where the window is white
    int black = 0;            // grid points below the band where the logo is flat black
    int black_not_white = 0;  // of those, where the window is not white
    int telling = 0;          // points where the logo upside down has the other of the two
    std::string mismatches;   // the first few white points that are not white, for messages
};

// Compares a grid of the window's pixels with the logo stretched over the window.
LogoComparison compare_with_stretched_logo(const Picture& window, const Picture& logo,
                                           bool upside_down = false);

// The window shows the logo upright: white where it is white (but for single pixels of the
// scene's outline that miss), and mostly not white in its marks.
bool shows_logo(const LogoComparison& comparison);
bool shows_logo(const Picture& window, const Picture& logo);

}  // namespace e2e
