// "iResolution" as the effect sees it: the drawable's size at the start and after each resize,
// shown by an effect that paints only the pixels at the edge that "iResolution" gives.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/effect_texts.h"

namespace e2e {
namespace {

constexpr Rgb right_edge{255, 0, 0};
constexpr Rgb top_edge{0, 255, 0};
constexpr Rgb inside{0, 0, 255};

// Red in the column whose centre lies at iResolution.x - 0.5, green in the row at
// iResolution.y - 0.5 (the top row, in window coordinates), blue elsewhere.
const char* edge_fragment_text =
    "#version 150\n"
    "uniform vec2 iResolution;\n"
    "void main() {\n"
    "    vec2 edge = iResolution - vec2(0.5);\n"
    "    if (abs(gl_FragCoord.x - edge.x) < 0.25) gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n"
    "    else if (abs(gl_FragCoord.y - edge.y) < 0.25) gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);\n"
    "    else gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0);\n"
    "}\n";

// The picture's edges are where the effect put them: iResolution is the picture's own size.
bool edges_at_picture_size(const Picture& p) {
    const int w = p.width, h = p.height;
    return near(p.at(w - 1, h / 2), right_edge) && near(p.at(w - 2, h / 2), inside) &&
           near(p.at(w / 2, 0), top_edge) && near(p.at(w / 2, 1), inside) &&
           near(p.at(w / 2, h / 2), inside) && near(p.at(0, h - 1), inside);
}

std::string describe_edges(const Picture& p) {
    const int w = p.width, h = p.height;
    std::ostringstream text;
    text << w << "x" << h << ": right column " << p.at(w - 1, h / 2) << ", next "
         << p.at(w - 2, h / 2) << ", top row " << p.at(w / 2, 0) << ", next " << p.at(w / 2, 1)
         << ", centre " << p.at(w / 2, h / 2);
    return text.str();
}

class Resolution : public ::testing::Test {
  protected:
    void expect_edges_at(int width, int height) {
        auto picture = run.wait_for_picture([&](const Picture& p) {
            return p.width == width && p.height == height && edges_at_picture_size(p);
        });
        ASSERT_TRUE(picture) << "the window could not be read back";
        EXPECT_EQ(picture->width, width);
        EXPECT_EQ(picture->height, height);
        EXPECT_TRUE(edges_at_picture_size(*picture)) << describe_edges(*picture);
    }

    DemoRun run{{.files = {{"music.ogg", quiet_music()},
                           {vertex_file, vertex_text()},
                           {fragment_file, edge_fragment_text}}}};
};

TEST_F(Resolution, TheFirstValueIsTheDrawableSizeOfTheNewWindow) {
    auto window = run.wait_for_window();
    ASSERT_TRUE(window) << run.standard_error();
    auto size = run.x11().size_of(*window);
    ASSERT_TRUE(size);
    expect_edges_at(size->first, size->second);
    expect_normal_close(run);
}

TEST_F(Resolution, FollowsTheWindowWhenItShrinksAndWhenItGrowsBeyondItsFirstSize) {
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();
    run.resize_window(640, 480);
    expect_edges_at(640, 480);
    run.resize_window(1000, 700);
    expect_edges_at(1000, 700);
    expect_normal_close(run);
}

TEST_F(Resolution, OfTwoResizesInQuickSuccessionTheLastCounts) {
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();
    run.resize_window(700, 500);
    run.resize_window(1024, 768);
    expect_edges_at(1024, 768);
    // Well past the resizes the picture still shows the last size.
    EXPECT_FALSE(run.first_picture_failing(edges_at_picture_size, 500ms));
    expect_normal_close(run);
}

}  // namespace
}  // namespace e2e
