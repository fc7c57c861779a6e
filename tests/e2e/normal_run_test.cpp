// A user's normal run: the repo's music in the working directory, the window shows the logo,
// the window is closed, the demo ends with status 0 having printed its progress lines only.
#include <gtest/gtest.h>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/logo_image.h"

namespace e2e {
namespace {

const std::vector<std::string> exit_releases = {
    "effect program", "index buffer",   "vertex buffer",       "logo texture",
    "display",        "playback queue", "output device handle"};

TEST(NormalRun, ShowsTheLogoUprightInTheTitledWindowAndEndsWithStatusZeroOnClose) {
    DemoRun run({.files = {{"music.ogg", repo_music()}}});
    ASSERT_TRUE(run.wait_for_window())
        << "no viewable window titled \"" << window_title << "\"; stderr: " << run.standard_error();
    EXPECT_EQ(run.x11().title_of(*run.x11().find_viewable_window(window_title, run.pid())),
              window_title);

    Picture logo = load_png(logo_path());
    auto picture = run.wait_for_picture([&](const Picture& p) { return shows_logo(p, logo); });
    ASSERT_TRUE(picture) << "the window could not be read back";
    EXPECT_EQ(picture->width, 800);
    EXPECT_EQ(picture->height, 600);

    LogoComparison upright = compare_with_stretched_logo(*picture, logo);
    EXPECT_TRUE(shows_logo(upright))
        << upright.white_shown << " of " << upright.white << " white points white ("
        << upright.mismatches << "), " << upright.black_not_white << " of " << upright.black
        << " points of the marks not white";
    // The comparison can tell the logo upside down from upright, and this one is upright.
    EXPECT_GT(upright.telling, 50);
    EXPECT_FALSE(shows_logo(compare_with_stretched_logo(*picture, logo, true)));

    // The margin below the effect's miss band, and the band itself at the top.
    const int w = picture->width, h = picture->height;
    for (auto [x, y] : {std::pair{2, h / 4},
                        {w - 3, h / 4},
                        {4, h / 2},
                        {w - 4, h / 2},
                        {3, h - 3},
                        {w / 2, h - 5},
                        {w - 2, h - 2}}) {
        EXPECT_TRUE(near(picture->at(x, y), white, 3))
            << "margin pixel (" << x << ", " << y << ") is " << picture->at(x, y);
    }
    EXPECT_EQ(picture->at(w / 2, 0), black);

    expect_normal_close(run);
}

TEST(NormalRun, ClosingReleasesTheSevenHeldObjectsNewestFirst) {
    DemoRun run({.files = {{"music.ogg", quiet_music()}}, .build = DemoBuild::release_traced});
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();
    auto picture = run.wait_for_picture(
        [](const Picture& p) { return near(p.at(1, p.height - 2), white, 3); });
    ASSERT_TRUE(picture && near(picture->at(1, picture->height - 2), white, 3))
        << "the demo never drew a frame";
    run.close_window();
    EXPECT_TRUE(ended_with(run.wait_for_exit(), 0));
    EXPECT_EQ(run.release_trace(), exit_releases) << "stderr: " << run.standard_error();
}

TEST(NormalRun, ClosingAsSoonAsTheWindowAppearsStillReleasesAllSevenAndEndsWithZero) {
    DemoRun run({.files = {{"music.ogg", quiet_music()}}, .build = DemoBuild::release_traced});
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();
    run.close_window();
    EXPECT_TRUE(ended_with(run.wait_for_exit(), 0));
    EXPECT_EQ(run.release_trace(), exit_releases) << "stderr: " << run.standard_error();
}

}  // namespace
}  // namespace e2e
