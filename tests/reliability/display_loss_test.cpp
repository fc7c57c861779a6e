// The demo's connection to the X server is lost, or its window destroyed by another client:
// while it draws, the server kills the demo's client (what xkill and xdotool windowkill do), the
// server itself ends, or another client destroys the window (what xdotool windowclose does); and
// while the window is being made, the client is killed or the server ends. The demo must end
// with one report of its own, naming the step that was under way (the presentation or taking the
// window's events; the window's build), and status 101, with none of Xlib's own lines and
// without exiting the way Xlib's handlers do. The server is one of the test's own, so the shared
// one stays.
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

constexpr const char* connection_lost = "display connection lost";
constexpr const char* window_lost = "window lost";

// Either step may be the first to meet the loss, whichever was under way.
::testing::AssertionResult names_the_step_under_way(const std::string& message,
                                                    const std::string& loss) {
    const std::string presentation = "target.finish: ";
    const std::string events = std::string(e2e::failed_result_text) + ": ";
    const bool names_presentation = message.starts_with(presentation);
    const bool names_events =
        message.starts_with(events) && message.find("window's events") != std::string::npos;
    if ((names_presentation || names_events) && message.find(loss) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the message names neither the presentation nor the window's events with \"" << loss
           << "\": \"" << message << "\"";
}

::testing::AssertionResult names_the_windows_build(const std::string& message) {
    const std::string build = std::string("failed to build vitrel window: ") + connection_lost;
    if (message.starts_with(build)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the message does not start with \"" << build << "\": \"" << message << "\"";
}

// Ends the demo's connection or its window; the test's own session may go with it.
using Loss = void (*)(std::optional<e2e::X11Session>& x11, e2e::WindowId demo_window,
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

void destroy_the_demos_window(std::optional<e2e::X11Session>& x11, e2e::WindowId demo_window,
                              PrivateXServer&) {
    x11->destroy_window(demo_window);
}

// The demo on an X server of the test's own, with the test's own session on that server from
// before the demo starts, so that it sees every window that the demo makes.
class DemoOnItsOwnServer {
  public:
    enum class Maps { as_asked, held };

    explicit DemoOnItsOwnServer(Maps maps = Maps::as_asked)
        : x11_(std::in_place, server_.display_name()),
          holds_maps_(maps == Maps::held && x11_->hold_maps()),
          demo_(demo_options(server_, scratch_)) {}

    // Whether the session holds the maps back, as asked.
    bool holds_maps() const { return holds_maps_; }
    e2e::X11Session& x11() { return *x11_; }
    const test_support::ChildProcess& demo() const { return demo_; }
    bool running() { return demo_.running(); }
    std::string standard_output() const { return test_support::read_file(scratch_ / "stdout"); }
    std::string standard_error() const { return test_support::read_file(scratch_ / "stderr"); }

    // The demo is held still while the loss happens, so that the loss is whole before its next
    // request to the server, whatever step it was in; otherwise the loss would nearly always
    // fall into a wait for the server.
    void lose_while_held(Loss lose, e2e::WindowId demo_window) {
        demo_.signal(SIGSTOP);
        lose(x11_, demo_window, server_);
        demo_.signal(SIGCONT);
    }

    // The demo's end: status 101, the progress lines given on standard output, and one report
    // of its own, with nothing of Xlib's, on standard error; the report's message, or none.
    std::optional<std::string> expect_one_report_and_101(const std::string& progress) {
        EXPECT_TRUE(e2e::ended_with(demo_.wait(20s), 101));
        EXPECT_EQ(standard_output(), progress);
        const std::string error = standard_error();
        EXPECT_EQ(error.find("X connection"), std::string::npos) << error;
        EXPECT_EQ(error.find("X Error"), std::string::npos) << error;
        const auto report = e2e::parse_failure_report(error);
        EXPECT_TRUE(report) << "not exactly one failure report: " << error;
        if (!report) return std::nullopt;
        return report->message;
    }

  private:
    static test_support::ChildOptions demo_options(const PrivateXServer& server,
                                                   const test_support::ScratchDirectory& scratch) {
        const auto work =
            test_support::make_folder_with(scratch / "work", {{"music.ogg", e2e::quiet_music()}});
        test_support::ChildOptions options;
        options.program = ONDREL_RELIABILITY_DEMO;
        options.working_directory = work;
        options.stdout_file = scratch / "stdout";
        options.stderr_file = scratch / "stderr";
        options.environment = {{"DISPLAY", server.display_name()},
                               {"ONDREL_BACKTRACE", std::nullopt}};
        return options;
    }

    PrivateXServer server_;
    test_support::ScratchDirectory scratch_{"display-loss"};
    std::optional<e2e::X11Session> x11_;
    bool holds_maps_ = false;
    test_support::ChildProcess demo_;
};

struct LossCase {
    const char* name;
    Loss lose;
    // From the moment the frame loop begins. The first frame's swap is where the driver first
    // asks for the X extensions that it presents with; later ones only send to the server.
    std::chrono::milliseconds after_the_loop_begins;
    const char* loss;  // what the report's description says
};

void PrintTo(const LossCase& c, std::ostream* out) { *out << c.name; }

class LossWhileTheDemoDraws : public ::testing::TestWithParam<LossCase> {};

TEST_P(LossWhileTheDemoDraws, EndsWithOneReportOfTheStepUnderWayAndStatus101) {
    const LossCase& c = GetParam();
    DemoOnItsOwnServer run;
    std::optional<e2e::WindowId> window;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (run.running() && std::chrono::steady_clock::now() < deadline &&
           !(window && run.standard_output() == e2e::progress_lines)) {
        if (!window) window = run.x11().find_viewable_window(e2e::window_title, run.demo().pid());
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(window && run.standard_output() == e2e::progress_lines)
        << "the demo did not reach its frame loop: " << run.standard_error();
    std::this_thread::sleep_for(c.after_the_loop_begins);
    run.lose_while_held(c.lose, *window);

    const auto message = run.expect_one_report_and_101(e2e::progress_lines);
    if (message) {
        EXPECT_TRUE(names_the_step_under_way(*message, c.loss));
    }
}

// A destroyed window's requests are refused from then on, and Xlib's default handler for such
// an error prints it and exits.
const LossCase loss_cases[] = {
    {"ClientKilledByTheXServerAsTheFrameLoopBegins", kill_the_demos_client, 0ms, connection_lost},
    {"ClientKilledByTheXServerAfterFramesWereShown", kill_the_demos_client, 500ms, connection_lost},
    {"XServerEndedAsTheFrameLoopBegins", end_the_server, 0ms, connection_lost},
    {"XServerEndedAfterFramesWereShown", end_the_server, 500ms, connection_lost},
    {"WindowDestroyedByAnotherClientAsTheFrameLoopBegins", destroy_the_demos_window, 0ms,
     window_lost},
    {"WindowDestroyedByAnotherClientAfterFramesWereShown", destroy_the_demos_window, 500ms,
     window_lost},
};

INSTANTIATE_TEST_SUITE_P(Reliability, LossWhileTheDemoDraws, ::testing::ValuesIn(loss_cases),
                         test_support::CaseName{});

// While the window is being made. Each moment is one that the test's session sees, and each
// comes after the driver has loaded: while it loads, the driver itself crashes on a loss. The
// session holds the window's map back, as a window manager may, so that the demo, which waits
// for its window's map, gets no further than that wait whenever the test takes its turn.

enum class BuildMoment {
    probe_window_made,  // SDL's small window for reading the driver's extensions, soon gone
    window_made,        // the demo's window, made but not yet shown
    map_held,           // the demo waits for its window's map
};

struct BuildLossCase {
    const char* name;
    Loss lose;
    BuildMoment moment;
};

void PrintTo(const BuildLossCase& c, std::ostream* out) { *out << c.name; }

// The window that shows the moment has come, or none when the demo ends first or time runs
// out.
std::optional<e2e::WindowId> wait_for(BuildMoment moment, DemoOnItsOwnServer& run) {
    e2e::X11Session& x11 = run.x11();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (run.running() && std::chrono::steady_clock::now() < deadline) {
        x11.wait_and_poll(20ms);
        const auto& created = x11.created_windows();
        if (moment == BuildMoment::probe_window_made && created.size() >= 1) return created[0];
        if (moment == BuildMoment::window_made && created.size() >= 2) return created[1];
        if (moment == BuildMoment::map_held && !x11.held_maps().empty()) {
            return x11.held_maps().front();
        }
    }
    return std::nullopt;
}

class LossWhileTheWindowIsMade : public ::testing::TestWithParam<BuildLossCase> {};

TEST_P(LossWhileTheWindowIsMade, EndsWithOneReportOfTheWindowsBuildAndStatus101) {
    DemoOnItsOwnServer run(DemoOnItsOwnServer::Maps::held);
    ASSERT_TRUE(run.holds_maps()) << "another client of the test's own server holds the maps";
    const auto window = wait_for(GetParam().moment, run);
    ASSERT_TRUE(window) << "the demo made no window: " << run.standard_error();
    run.lose_while_held(GetParam().lose, *window);

    const auto message = run.expect_one_report_and_101("init demo\n- audio\n- gfx\n-- display\n");
    if (message) {
        EXPECT_TRUE(names_the_windows_build(*message));
    }
}

// The probe window goes again within milliseconds, too soon for a kill that names it.
const BuildLossCase build_loss_cases[] = {
    {"XServerEndedAsTheDriversExtensionsAreRead", end_the_server, BuildMoment::probe_window_made},
    {"XServerEndedAsTheWindowIsMade", end_the_server, BuildMoment::window_made},
    {"ClientKilledByTheXServerAsTheWindowIsMade", kill_the_demos_client, BuildMoment::window_made},
    {"XServerEndedWhileTheWindowWaitsForItsMap", end_the_server, BuildMoment::map_held},
    {"ClientKilledByTheXServerWhileTheWindowWaitsForItsMap", kill_the_demos_client,
     BuildMoment::map_held},
};

INSTANTIATE_TEST_SUITE_P(Reliability, LossWhileTheWindowIsMade,
                         ::testing::ValuesIn(build_loss_cases), test_support::CaseName{});

}  // namespace
}  // namespace reliability
