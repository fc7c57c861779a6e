// make_logo: draws the demo's logo, the wordmark "ondrel", and writes it as the PNG that the
// build embeds (assets/logo.png). Depends on libpng. Single-threaded command-line tool.
//
// The demo adds the logo to its scene colour, so the black faces of the letters are where the
// scene shows through; the letters are therefore large and bold. Each letter is a union of
// simple shapes described by signed distances, which makes the extruded shadow and the outline
// a matter of thresholds. Only four grey levels are used and every edge is hard, which keeps
// the file to a couple of kilobytes.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kWidth = 575;
constexpr int kHeight = 200;
constexpr int kMarginRows = 10;
constexpr int kMarginColumns = 15;

constexpr std::uint8_t kFace = 0;
constexpr std::uint8_t kExtrusion = 102;
constexpr std::uint8_t kOutline = 204;
constexpr std::uint8_t kGround = 255;

// Letter geometry, in pixels: one stroke weight and three guide lines.
constexpr double kStroke = 24.0;
constexpr double kAscender = 26.0;
constexpr double kXHeight = 74.0;
constexpr double kBaseline = 166.0;
constexpr double kBowlRadius = (kBaseline - kXHeight) / 2.0;
constexpr double kBowlCentreY = kXHeight + kBowlRadius;
constexpr double kArchRadius = 42.0;
constexpr double kLetterGap = 15.0;

// The faces are pushed back diagonally by this many pixels to suggest depth.
constexpr int kExtrusionDepth = 6;
constexpr double kOutlineWidth = 2.5;

struct Point {
    double x;
    double y;
};

using Shape = std::function<double(Point)>;

double box(Point p, double left, double top, double right, double bottom) {
    const double qx = std::max(left - p.x, p.x - right);
    const double qy = std::max(top - p.y, p.y - bottom);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0);
}

// A circular stroke of width kStroke whose outer edge has the given radius.
double ring(Point p, Point centre, double outer_radius) {
    const double middle = outer_radius - kStroke / 2.0;
    return std::abs(std::hypot(p.x - centre.x, p.y - centre.y) - middle) - kStroke / 2.0;
}

double cut_away(double shape, double removed) { return std::max(shape, -removed); }

struct Letter {
    double width;
    std::function<double(Point, double)> distance;  // point, left edge of the letter
};

const Letter kO{2 * kBowlRadius, [](Point p, double x) {
                    return ring(p, {x + kBowlRadius, kBowlCentreY}, kBowlRadius);
                }};

const Letter kN{2 * kArchRadius, [](Point p, double x) {
                    const Point centre{x + kArchRadius, kXHeight + kArchRadius};
                    const double arch = std::max(ring(p, centre, kArchRadius), p.y - centre.y);
                    const double left = box(p, x, kXHeight, x + kStroke, kBaseline);
                    const double right = box(p, x + 2 * kArchRadius - kStroke, centre.y,
                                             x + 2 * kArchRadius, kBaseline);
                    return std::min({arch, left, right});
                }};

const Letter kD{2 * kBowlRadius, [](Point p, double x) {
                    const double bowl = ring(p, {x + kBowlRadius, kBowlCentreY}, kBowlRadius);
                    const double stem = box(p, x + 2 * kBowlRadius - kStroke, kAscender,
                                            x + 2 * kBowlRadius, kBaseline);
                    return std::min(bowl, stem);
                }};

// The shoulder of the r stops short of the right, so it does not crowd the e that follows.
constexpr double kShoulderReach = 62.0;
const Letter kR{kShoulderReach, [](Point p, double x) {
                    const Point centre{x + kArchRadius, kXHeight + kArchRadius};
                    double shoulder = std::max(ring(p, centre, kArchRadius), p.y - centre.y);
                    shoulder = std::max(shoulder, p.x - (x + kShoulderReach));
                    const double stem = box(p, x, kXHeight, x + kStroke, kBaseline);
                    return std::min(shoulder, stem);
                }};

const Letter kE{
    2 * kBowlRadius, [](Point p, double x) {
        const Point centre{x + kBowlRadius, kBowlCentreY};
        // The mouth: a wedge below the bar, opening to the lower right.
        const double dx = p.x - centre.x;
        const double dy = p.y - centre.y;
        const double slope = std::tan(0.95);
        const double wedge = std::max({-dx, -dy, (dy - slope * dx) / std::hypot(1.0, slope)});
        const double bowl = cut_away(ring(p, centre, kBowlRadius), wedge);
        const double bar = box(p, x + kStroke / 2, centre.y - kStroke * 0.375,
                               x + 2 * kBowlRadius - 2, centre.y + kStroke * 0.375);
        return std::min(bowl, bar);
    }};

const Letter kL{kStroke,
                [](Point p, double x) { return box(p, x, kAscender, x + kStroke, kBaseline); }};

Shape wordmark() {
    const std::vector<const Letter*> letters{&kO, &kN, &kD, &kR, &kE, &kL};
    double total = kLetterGap * static_cast<double>(letters.size() - 1) + kExtrusionDepth;
    for (const Letter* letter : letters) total += letter->width;

    std::vector<double> lefts;
    double x = std::round((kWidth - total) / 2.0);
    for (const Letter* letter : letters) {
        lefts.push_back(x);
        x += letter->width + kLetterGap;
    }
    return [letters, lefts](Point p) {
        double d = 1e9;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            d = std::min(d, letters[i]->distance(p, lefts[i]));
        }
        return d;
    };
}

std::vector<std::uint8_t> draw_logo() {
    const Shape mark = wordmark();
    std::vector<std::uint8_t> grey(kWidth * kHeight, kGround);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Point p{x + 0.5, y + 0.5};
            const double face = mark(p);
            double extrusion = 1e9;
            for (int k = 1; k <= kExtrusionDepth; ++k) {
                extrusion = std::min(extrusion, mark({p.x - k, p.y - k}));
            }
            std::uint8_t& pixel = grey[y * kWidth + x];
            if (face < 0.0) {
                pixel = kFace;
            } else if (extrusion < 0.0) {
                pixel = kExtrusion;
            } else if (std::min(face, extrusion) < kOutlineWidth) {
                pixel = kOutline;
            }
        }
    }
    return grey;
}

// The embedding relies on a white frame: the texture wraps, so its edges must match.
bool margin_is_white(const std::vector<std::uint8_t>& grey) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool in_margin = y < kMarginRows || y >= kHeight - kMarginRows ||
                                   x < kMarginColumns || x >= kWidth - kMarginColumns;
            if (in_margin && grey[y * kWidth + x] != kGround) return false;
        }
    }
    return true;
}

// No local here has a destructor, so libpng's longjmp on error skips nothing.
bool write_png(const char* path, const std::vector<std::uint8_t>& rgb) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // Only IHDR, IDAT and IEND: libpng adds no ancillary chunk unless one is set on `info`.
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP | PNG_FILTER_PAETH);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 9);
    png_set_compression_strategy(png, 0);  // Z_DEFAULT_STRATEGY beats Z_FILTERED on flat art
    // One buffer large enough for the whole stream, so it lands in a single IDAT chunk.
    png_set_compression_buffer_size(png, 1 << 20);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) {
        png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * kWidth * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const std::vector<std::uint8_t> grey = draw_logo();
    if (!margin_is_white(grey)) {
        std::fprintf(stderr, "make_logo: the drawing reaches into the white margin\n");
        return 1;
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(grey.size() * 3);
    for (std::uint8_t level : grey) rgb.insert(rgb.end(), 3, level);
    if (!write_png(argv[1], rgb)) {
        std::fprintf(stderr, "make_logo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
