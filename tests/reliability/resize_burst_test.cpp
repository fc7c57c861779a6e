// A burst of 500 resizes of the demo's window, faster than it draws, so that many of them wait
// for one frame's event taking: no crash, and the resolution that the effect sees afterwards is
// the last size, shown by an effect that paints only the pixels at the edge that "iResolution"
// gives.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/effect_texts.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

constexpr e2e::Rgb last_column{255, 0, 0};
constexpr e2e::Rgb top_row{0, 255, 0};
constexpr e2e::Rgb elsewhere{0, 0, 255};

// The last column and the top row by "iResolution"; in a window of another size they fall
// inside it, or outside it altogether.
const char* resolution_edges_text =
    "#version 150\n"
    "uniform vec2 iResolution;\n"
    "void main() {\n"
    "    if (gl_FragCoord.x > iResolution.x - 1.0 && gl_FragCoord.x < iResolution.x)\n"
    "        gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n"
    "    else if (gl_FragCoord.y > iResolution.y - 1.0 && gl_FragCoord.y < iResolution.y)\n"
    "        gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);\n"
    "    else\n"
    "        gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0);\n"
    "}\n";

bool edges_where_the_picture_ends(const e2e::Picture& p) {
    const int w = p.width, h = p.height;
    return e2e::near(p.at(w - 1, h / 2), last_column) && e2e::near(p.at(w - 2, h / 2), elsewhere) &&
           e2e::near(p.at(w / 2, 0), top_row) && e2e::near(p.at(w / 2, 1), elsewhere) &&
           e2e::near(p.at(w / 3, h - 1), elsewhere);
}

std::string describe(const e2e::Picture& p) {
    const int w = p.width, h = p.height;
    std::ostringstream text;
    text << w << "x" << h << ": last column " << p.at(w - 1, h / 2) << ", the one before "
         << p.at(w - 2, h / 2) << ", top row " << p.at(w / 2, 0) << ", the row below "
         << p.at(w / 2, 1);
    return text.str();
}

TEST(ResizeBurst, FiveHundredResizesLeaveTheLastSizeAsTheResolution) {
    e2e::DemoRun run({.files = {{"music.ogg", e2e::quiet_music()},
                                {e2e::vertex_file, e2e::vertex_text()},
                                {e2e::fragment_file, resolution_edges_text}}});
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();
    ASSERT_TRUE(run.wait_for_picture(edges_where_the_picture_ends));

    // Sizes that jump about, growing and shrinking; odd numbers, so that no half size matches.
    constexpr int resizes = 500;
    constexpr int last_width = 613, last_height = 457;
    for (int i = 0; i < resizes - 1; ++i) {
        run.resize_window(161 + (i * 97) % 1000, 121 + (i * 61) % 800);
    }
    run.resize_window(last_width, last_height);

    auto picture = run.wait_for_picture([&](const e2e::Picture& p) {
        return p.width == last_width && p.height == last_height && edges_where_the_picture_ends(p);
    });
    ASSERT_TRUE(picture) << "the window could not be read back; stderr: " << run.standard_error();
    EXPECT_EQ(picture->width, last_width);
    EXPECT_EQ(picture->height, last_height);
    EXPECT_TRUE(edges_where_the_picture_ends(*picture)) << describe(*picture);
    // And it stays so: no resize of the burst is taken late.
    auto late = run.first_picture_failing(edges_where_the_picture_ends, 500ms);
    EXPECT_FALSE(late) << describe(*late);
    e2e::expect_normal_close(run);
}

}  // namespace
}  // namespace reliability
