// The demo under environment settings that would take it off X11 or GLX, which its X error
// handlers and its swap-control lookup are written for: SDL's video driver named in the
// environment (as Wayland desktops set it, or SDL's offscreen one) and SDL's EGL forced on X11
// must not move it, so it shows its window and ends with status 0 on close; an indirect GLX
// context (as over ssh -X, on an X server of the test's own that allows it) gives an empty version
// string, and the demo ends with the window's build report and status 101, never an abort inside
// the GL loader.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/failure_report.h"
#include "tests/e2e/support/logo_image.h"
#include "tests/reliability/support/private_x_server.h"
#include "tests/reliability/support/sanitizer_options.h"
#include "tests/support/case_name.h"

namespace reliability {
namespace {

enum class Server {
    shared,                 // the display that the other tests share
    own_with_indirect_glx,  // one of the test's own, started with +iglx
};

enum class Outcome {
    draws,            // the logo shows, and the close ends the demo with status 0
    fails_the_build,  // "failed to build vitrel window" and status 101
};

struct EnvironmentCase {
    const char* name;
    const char* variable;
    const char* value;
    Server server;
    Outcome outcome;
};

void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.name; }

class DemoUnderAnEnvironment : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(DemoUnderAnEnvironment, KeepsToX11AndGlxOrReportsTheWindowsBuild) {
    const EnvironmentCase& c = GetParam();
    std::optional<PrivateXServer> own_server;
    std::vector<test_support::EnvironmentChange> environment = {{c.variable, c.value}};
    if (c.server == Server::own_with_indirect_glx) {
        own_server.emplace(std::vector<std::string>{"+iglx"});
        environment.push_back({"DISPLAY", own_server->display_name()});
        // The driver's own over-read on an indirect context is left out (the file says why).
        if (address_sanitizer) {
            environment.push_back(
                {"ASAN_OPTIONS",
                 sanitizer_options_with(
                     "suppressions=" + std::string(ONDREL_RELIABILITY_INDIRECT_GLX_SUPPRESSIONS))});
        }
    }
    e2e::DemoRun run({.files = {{"music.ogg", e2e::quiet_music()}}, .environment = environment});
    if (c.outcome == Outcome::fails_the_build) {
        EXPECT_TRUE(e2e::ended_with(run.wait_for_exit(), 101));
        EXPECT_EQ(run.standard_output(), "init demo\n- audio\n- gfx\n-- display\n");
        auto report = e2e::parse_failure_report(run.standard_error());
        ASSERT_TRUE(report) << "not one failure report: \"" << run.standard_error() << "\"";
        EXPECT_TRUE(report->message.starts_with("failed to build vitrel window: "))
            << report->message;
        return;
    }
    ASSERT_TRUE(run.wait_for_window()) << "no window; stderr: " << run.standard_error();
    e2e::Picture logo = e2e::load_png(e2e::logo_path());
    auto picture = run.wait_for_picture([&](const e2e::Picture& p) { return shows_logo(p, logo); });
    EXPECT_TRUE(picture && shows_logo(*picture, logo))
        << "the logo never showed; stderr: " << run.standard_error();
    e2e::expect_normal_close(run);
}

// Where no compositor runs, SDL's Wayland back end writes on standard error and fails; with one,
// it crashes.
const EnvironmentCase environment_cases[] = {
    {"WaylandVideoDriverNamedByTheEnvironment", "SDL_VIDEODRIVER", "wayland", Server::shared,
     Outcome::draws},
    {"OffscreenVideoDriverNamedByTheEnvironment", "SDL_VIDEODRIVER", "offscreen", Server::shared,
     Outcome::draws},
    {"EglForcedOnX11ByTheEnvironment", "SDL_VIDEO_X11_FORCE_EGL", "1", Server::shared,
     Outcome::draws},
    {"IndirectGlxWithItsEmptyVersionString", "LIBGL_ALWAYS_INDIRECT", "1",
     Server::own_with_indirect_glx, Outcome::fails_the_build},
};

INSTANTIATE_TEST_SUITE_P(Reliability, DemoUnderAnEnvironment,
                         ::testing::ValuesIn(environment_cases), test_support::CaseName{});

}  // namespace
}  // namespace reliability
