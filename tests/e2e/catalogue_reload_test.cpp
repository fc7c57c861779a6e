// The catalogue as a demo author meets it: the shipped effect texts saved as "effect1.vert" and
// "effect1.frag" while the demo runs, with another scene or the distance-field view switched on in
// the fragment text, and the window's picture changing with them. The camera circles and the
// default scene moves, so the checks read pixels whose look holds at every moment: the miss
// band's middle, which an unbounded cylinder about the axis fills, and the middle of the window,
// where the sphere always stands and which the distance-field view paints grey.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/effect_texts.h"
#include "tests/e2e/support/logo_image.h"

namespace e2e {
namespace {

std::string shipped(const char* name) {
    return test_support::read_file(std::string(ONDREL_SOURCE_ROOT) + "shaders/" + name);
}

// The shipped fragment text with one of its switch lines changed, as an author edits it.
std::string fragment_with(const std::string& line, const std::string& replacement) {
    std::string text = shipped("effect.frag");
    const std::size_t at = text.find("\r\n" + line + "\r\n");
    if (at == std::string::npos) return "";
    return text.replace(at + 2, line.size(), replacement);
}

const Picture& logo() {
    static const Picture picture = load_png(logo_path());
    return picture;
}

using Pixel = std::pair<int, int>;  // x, y from the top

std::string describe(const Picture& p, const std::vector<Pixel>& pixels) {
    std::ostringstream out;
    for (const auto& [x, y] : pixels) out << " (" << x << ", " << y << ") " << p.at(x, y);
    return out.str();
}

// The top row's middle and its two ends: the miss band of the built-in scene, whose rays climb
// above the horizon there.
std::vector<Pixel> band_pixels(const Picture& p) {
    return {{p.width / 2, 1}, {2, 1}, {p.width - 3, 1}};
}

bool band_black(const Picture& p) {
    const auto band = band_pixels(p);
    return std::all_of(band.begin(), band.end(),
                       [&](const Pixel& q) { return p.at(q.first, q.second) == black; });
}

// The cylinder of radius 1 about the z axis runs up without end, and the camera always looks at
// its axis: the band's middle meets it and shows the white logo added on top. The ends of the
// band pass the axis 3.7 away and still miss.
bool band_middle_filled(const Picture& p) {
    const auto band = band_pixels(p);
    return near(p.at(band[0].first, band[0].second), white, 3) &&
           p.at(band[1].first, band[1].second) == black &&
           p.at(band[2].first, band[2].second) == black;
}

// Points within 40 pixels of the window's middle (a tenth of the half width, about 6 degrees off
// the camera's axis) where the logo is flat and dark: their rays pass within 0.6 of the origin,
// inside the displaced sphere at any time, so they show the foreground through the logo's marks.
std::vector<Pixel> middle_of_marks(int width, int height) {
    std::vector<Pixel> pixels;
    for (int dy = -40; dy <= 40; dy += 8) {
        for (int dx = -40; dx <= 40; dx += 8) {
            if (dx * dx + dy * dy > 40 * 40) continue;
            const int x = width / 2 + dx, y = height / 2 + dy;
            const auto texel = stretched_logo_at(logo(), width, height, x, y);
            if (texel && texel->r < 40) pixels.emplace_back(x, y);
        }
    }
    return pixels;
}

bool grey(Rgb c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 2; }

// The distance-field view paints the foreground a grey checkerboard, lit and fogged in grey.
bool middle_grey(const Picture& p, const std::vector<Pixel>& pixels) {
    return std::all_of(pixels.begin(), pixels.end(),
                       [&](const Pixel& q) { return grey(p.at(q.first, q.second)); });
}

// The material view's foreground is coloured: its ambient colour alone puts red 0.3 above blue,
// and only a highlight strong enough to saturate all three channels can make it grey.
int coloured(const Picture& p, const std::vector<Pixel>& pixels) {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [&](const Pixel& q) {
        return !grey(p.at(q.first, q.second));
    }));
}

constexpr auto kTakesOver = 20s;
constexpr auto kObservedFor = 1500ms;

class CatalogueReload : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(shipped("effect.vert").empty());
        ASSERT_FALSE(shipped("effect.frag").empty());
    }
};

TEST_F(CatalogueReload, ASavedFragmentTextSelectingTheCylinderFillsTheMissBandsMiddle) {
    const std::string cylinder = fragment_with("#define SDF 28", "#define SDF 9");
    ASSERT_FALSE(cylinder.empty());
    DemoRun run({.files = {{"music.ogg", quiet_music()}}});
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();
    auto built_in = run.wait_for_picture(band_black);
    ASSERT_TRUE(built_in && band_black(*built_in))
        << "the built-in scene's band:"
        << (built_in ? describe(*built_in, band_pixels(*built_in)) : "");

    run.write(vertex_file, shipped("effect.vert"));
    run.write(fragment_file, cylinder);
    auto then = run.wait_for_picture(band_middle_filled, kTakesOver);
    ASSERT_TRUE(then && band_middle_filled(*then))
        << "the cylinder never showed:" << (then ? describe(*then, band_pixels(*then)) : "");
    auto failing = run.first_picture_failing(band_middle_filled, kObservedFor);
    EXPECT_FALSE(failing) << "the cylinder stopped showing:"
                          << describe(*failing, band_pixels(*failing));
    expect_normal_close(run);
}

TEST_F(CatalogueReload, ASavedFragmentTextTurningTheDistanceFieldOnPaintsTheForegroundGrey) {
    const std::string field =
        fragment_with("#define SHOW_DISTANCE_FIELD 0", "#define SHOW_DISTANCE_FIELD 1");
    ASSERT_FALSE(field.empty());
    DemoRun run({.files = {{"music.ogg", quiet_music()}}});
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();
    auto built_in = run.wait_for_picture([](const Picture& p) { return shows_logo(p, logo()); });
    ASSERT_TRUE(built_in && shows_logo(*built_in, logo())) << "the built-in effect never showed";
    const std::vector<Pixel> middle = middle_of_marks(built_in->width, built_in->height);
    ASSERT_GE(middle.size(), 8u) << "too few dark logo points near the middle";
    EXPECT_GT(coloured(*built_in, middle), static_cast<int>(middle.size()) / 2)
        << "the material view's foreground:" << describe(*built_in, middle);

    run.write(vertex_file, shipped("effect.vert"));
    run.write(fragment_file, field);
    const auto passes = [&](const Picture& p) { return middle_grey(p, middle) && band_black(p); };
    auto then = run.wait_for_picture(passes, kTakesOver);
    ASSERT_TRUE(then && passes(*then))
        << "the distance-field view never showed:" << (then ? describe(*then, middle) : "");
    auto failing = run.first_picture_failing(passes, kObservedFor);
    EXPECT_FALSE(failing) << "the view stopped showing:" << describe(*failing, middle);
    expect_normal_close(run);
}

}  // namespace
}  // namespace e2e
