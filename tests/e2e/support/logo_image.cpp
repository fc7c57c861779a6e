/*
 * Decodes a PNG into a Picture with libpng's simplified API, predicts the grey a window shows at a
 * pixel when the logo is stretched over it, and scores a window against that prediction.
 * compare_with_stretched_logo samples a grid, asks stretched_logo_at for each point and counts
 * agreements; shows_logo turns the counts into a verdict.
 */
#include "tests/e2e/support/logo_image.h"

#include <png.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace e2e {

Picture load_png(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        throw std::runtime_error("cannot read " + path.string() + ": " + image.message);
    }
    // Asking for 8-bit RGB makes libpng convert any source format, so each pixel is three bytes
    // and the loop below steps by three.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    // On failure the message is copied before the image's resources are released and the error is
    // thrown.
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
        std::string message = image.message;
        png_image_free(&image);
        throw std::runtime_error("cannot decode " + path.string() + ": " + message);
    }
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
        picture.pixels.push_back(Rgb{bytes[i], bytes[i + 1], bytes[i + 2]});
    }
    return picture;
}

std::optional<Rgb> stretched_logo_at(const Picture& logo, int width, int height, int x, int y,
                                     bool upside_down) {
    // Maps pixel centres into texel space: a 4-pixel-wide window over a 2-texel logo gives, at x =
    // 0, u = 0.125 * 2 - 0.5 = -0.25, so u0 = -1, which wraps to the last column.
    double from_top = (y + 0.5) / height;
    if (upside_down) from_top = 1.0 - from_top;
    // Texel space, where texel centres lie on whole numbers.
    double u = (x + 0.5) / width * logo.width - 0.5;
    double v = from_top * logo.height - 0.5;
    int u0 = static_cast<int>(std::floor(u));
    int v0 = static_cast<int>(std::floor(v));
    // The texture repeats, so the lookups at the edges reach the opposite edge.
    auto texel = [&](int column, int row) {
        column = ((column % logo.width) + logo.width) % logo.width;
        row = ((row % logo.height) + logo.height) % logo.height;
        return logo.at(column, row);
    };
    Rgb centre = texel(u0, v0);
    // Checks the 4-by-4 block around the two texels that filtering mixes at this spot; any
    // difference means the spot is not flat and gives none.
    for (int dv = -1; dv <= 2; ++dv) {
        for (int du = -1; du <= 2; ++du) {
            if (texel(u0 + du, v0 + dv) != centre) return std::nullopt;
        }
    }
    return centre;
}

LogoComparison compare_with_stretched_logo(const Picture& window, const Picture& logo,
                                           bool upside_down) {
    // Samples every fifth pixel, starting half a step in and below the top fifth of the window;
    // points where the logo is not flat, or is a grey other than white or black, are skipped.
    constexpr int step = 5;
    LogoComparison result;
    std::ostringstream mismatches;
    int shown = 0;
    for (int y = window.height / 5; y < window.height; y += step) {
        for (int x = step / 2; x < window.width; x += step) {
            auto expected = stretched_logo_at(logo, window.width, window.height, x, y, upside_down);
            if (!expected || (*expected != white && *expected != black)) continue;
            // Counts the points where the flipped logo shows the other of white and black, the
            // points able to tell an upright logo from a flipped one.
            auto other = stretched_logo_at(logo, window.width, window.height, x, y, !upside_down);
            if (other && (*other == white || *other == black) && *other != *expected) {
                ++result.telling;
            }
            bool window_white = near(window.at(x, y), white, 3);
            if (*expected == white) {
                ++result.white;
                if (window_white) {
                    ++result.white_shown;
                } else if (shown++ < 8) {
                    mismatches << " at (" << x << ", " << y << ") " << window.at(x, y) << ";";
                }
            } else {
                ++result.black;
                if (!window_white) ++result.black_not_white;
            }
        }
    }
    result.mismatches = mismatches.str();
    return result;
}

// Needs both greys present, at most one white point in 200 missing (integer division, so below 200
// white points none may miss), and at least four fifths of black points not white; 1000 white and
// 500 black points allow 5 misses and need 400 not white.
bool shows_logo(const LogoComparison& c) {
    return c.white > 0 && c.black > 0 && c.white - c.white_shown <= c.white / 200 &&
           c.black_not_white >= c.black * 4 / 5;
}

bool shows_logo(const Picture& window, const Picture& logo) {
    return shows_logo(compare_with_stretched_logo(window, logo));
}

}  // namespace e2e
