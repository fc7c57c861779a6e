// The demo's connection to the X server is lost while it draws: the server kills the demo's
// client (what xkill and xdotool windowkill do), or the server itself ends. The demo must end
// with one report of its own, naming the step that was under way (the presentation, or taking
// the window's events), and status 101, with none of Xlib's own lines and without exiting the
// way Xlib's handler does. The server is one of the test's own, so the shared one stays.
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>
#include <thread>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/failure_report.h"
#include "tests/e2e/support/x11_session.h"
#include "tests/reliability/support/private_x_server.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

// Either step may be the first to meet the lost connection, whichever was under way.
::testing::AssertionResult names_the_step_under_way(const std::string& message) {
    const std::string presentation = "target.finish: ";
    const std::string events = std::string(e2e::failed_result_text) + ": ";
    const bool names_presentation = message.starts_with(presentation);
    const bool names_events =
        message.starts_with(events) && message.find("window's events") != std::string::npos;
    if ((names_presentation || names_events) &&
        message.find("display connection lost") != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the message names neither the presentation nor the window's events with the lost "
              "display connection: \""
           << message << "\"";
}

// Ends the demo's connection; the test's own session may go with it.
using LoseConnection = void (*)(std::optional<e2e::X11Session>& x11, e2e::WindowId demo_window,
                                PrivateXServer& server);

void kill_the_demos_client(std::optional<e2e::X11Session>& x11, e2e::WindowId demo_window,
                           PrivateXServer&) {
    x11->kill_client(demo_window);
}

void end_the_server(std::optional<e2e::X11Session>& x11, e2e::WindowId, PrivateXServer& server) {
    // The test's own connection would break too, and Xlib would end the test.
    x11.reset();
    EXPECT_FALSE(server.stop(SIGTERM).timed_out) << "the X server did not end";
}

struct LossCase {
    const char* name;
    LoseConnection lose;
    // From the moment the frame loop begins. The first frame's swap is where the driver first
    // asks for the X extensions that it presents with; later ones only send to the server.
    std::chrono::milliseconds after_the_loop_begins;
};

void PrintTo(const LossCase& c, std::ostream* out) { *out << c.name; }

class DisplayConnectionLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(DisplayConnectionLoss, EndsWithOneReportOfTheStepUnderWayAndStatus101) {
    PrivateXServer server;
    test_support::ScratchDirectory scratch("display-loss");
    const auto work =
        test_support::make_folder_with(scratch / "work", {{"music.ogg", e2e::quiet_music()}});
    test_support::ChildOptions options;
    options.program = ONDREL_RELIABILITY_DEMO;
    options.working_directory = work;
    options.stdout_file = scratch / "stdout";
    options.stderr_file = scratch / "stderr";
    options.environment = {{"DISPLAY", server.display_name()}, {"ONDREL_BACKTRACE", std::nullopt}};
    test_support::ChildProcess demo(options);

    std::optional<e2e::X11Session> x11(std::in_place, server.display_name());
    std::optional<e2e::WindowId> window;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (demo.running() && std::chrono::steady_clock::now() < deadline &&
           !(window && test_support::read_file(options.stdout_file) == e2e::progress_lines)) {
        if (!window) window = x11->find_viewable_window(e2e::window_title, demo.pid());
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(window && test_support::read_file(options.stdout_file) == e2e::progress_lines)
        << "the demo did not reach its frame loop: "
        << test_support::read_file(options.stderr_file);
    // The demo is held still while its connection goes, so that the loss is whole before its
    // next request to the server, whatever step it was in, as for a demo busy drawing; otherwise
    // the loss would nearly always fall into the buffer swap's wait for the server.
    std::this_thread::sleep_for(GetParam().after_the_loop_begins);
    demo.signal(SIGSTOP);
    GetParam().lose(x11, *window, server);
    demo.signal(SIGCONT);

    EXPECT_TRUE(e2e::ended_with(demo.wait(20s), 101));
    EXPECT_EQ(test_support::read_file(options.stdout_file), e2e::progress_lines);
    const std::string standard_error = test_support::read_file(options.stderr_file);
    EXPECT_EQ(standard_error.find("X connection"), std::string::npos) << standard_error;
    const auto report = e2e::parse_failure_report(standard_error);
    ASSERT_TRUE(report) << "not exactly one failure report: " << standard_error;
    EXPECT_TRUE(names_the_step_under_way(report->message));
}

const LossCase loss_cases[] = {
    {"ClientKilledByTheXServerAsTheFrameLoopBegins", kill_the_demos_client, 0ms},
    {"ClientKilledByTheXServerAfterFramesWereShown", kill_the_demos_client, 500ms},
    {"XServerEndedAsTheFrameLoopBegins", end_the_server, 0ms},
    {"XServerEndedAfterFramesWereShown", end_the_server, 500ms},
};

INSTANTIATE_TEST_SUITE_P(Reliability, DisplayConnectionLoss, ::testing::ValuesIn(loss_cases),
                         test_support::CaseName{});

}  // namespace
}  // namespace reliability
