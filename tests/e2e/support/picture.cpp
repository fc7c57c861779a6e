/*
 * Formats and compares colours, and checks a picture on a 9-by-9 grid of points that includes its
 * corners and edges.
 */
#include "tests/e2e/support/picture.h"

#include <cstdlib>
#include <sstream>

namespace e2e {
namespace {

// Eight steps give nine points per axis from 0 to width - 1; for width 641 the columns are 0, 80,
// ..., 640.
constexpr int grid_steps = 8;

template <class Visit>
void visit_grid(const Picture& picture, Visit visit) {
    for (int i = 0; i <= grid_steps; ++i) {
        for (int j = 0; j <= grid_steps; ++j) {
            int x = (picture.width - 1) * i / grid_steps;
            int y = (picture.height - 1) * j / grid_steps;
            visit(x, y, picture.at(x, y));
        }
    }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, Rgb colour) {
    return out << "(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ")";
}

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

bool mostly(const Picture& picture, Rgb colour, int tolerance) {
    // An empty picture has no grid to check, so it never counts as mostly any colour.
    if (picture.width == 0 || picture.height == 0) return false;
    bool all = true;
    visit_grid(picture, [&](int, int, Rgb seen) { all = all && near(seen, colour, tolerance); });
    return all;
}

std::string describe_mismatches(const Picture& picture, Rgb colour, int tolerance) {
    std::ostringstream text;
    text << picture.width << "x" << picture.height << " picture, expected " << colour << ";";
    int shown = 0;
    visit_grid(picture, [&](int x, int y, Rgb seen) {
        // Only twelve mismatching points are written, but shown counts each one, so the closing
        // remark appears only when none missed.
        if (!near(seen, colour, tolerance) && shown++ < 12) {
            text << " at (" << x << ", " << y << ") " << seen;
        }
    });
    if (shown == 0) text << " all grid pixels match";
    return text.str();
}

}  // namespace e2e
