// One whole run of the demo under valgrind's memcheck: start-up, 100 frames (the first ten
// building a new program each from the effect files, three more failing to build, the rest with
// no build), the window closed, and the exit. Memory lost for good outside the driver's own
// allocations (tests/sanitizer/valgrind.supp names those) or any memory error makes valgrind end
// with its error status in place of the demo's 0. The frames are counted by the demo's opens of
// "effect1.vert". Minutes long: scripts/reliability-long.sh runs it, CI does not.
#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/effect_texts.h"
#include "tests/e2e/support/x11_session.h"
#include "tests/reliability/support/file_opens.h"
#include "tests/reliability/support/reliability_effects.h"
#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

constexpr int frames = 100;
constexpr int builds = 10;
constexpr int failed_builds = 3;
constexpr int valgrind_error_status = 99;
constexpr auto run_limit = 30min;

// The lines of valgrind's log that sum it up.
std::string summary_of(const std::string& log) {
    std::istringstream lines(log);
    std::string summary;
    const std::regex wanted(
        "(definitely lost|indirectly lost|possibly lost|still reachable|"
        "suppressed|ERROR SUMMARY|Invalid|uninitialised|are definitely)");
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, wanted)) summary += line + "\n";
    }
    return summary;
}

TEST(LeakCheck, AWholeRunLosesNothingOfOursAndMakesNoMemoryError) {
    test_support::ScratchDirectory scratch("leak-check");
    const auto work = test_support::make_folder_with(
        scratch / "work", {{"music.ogg", e2e::quiet_music()},
                           {e2e::vertex_file, e2e::vertex_text()},
                           {e2e::fragment_file, e2e::flat_fragment_text(e2e::colour_a)}});

    FileOpens opens(work);
    e2e::X11Session x11;
    test_support::ChildOptions options;
    options.program = test_support::find_program("valgrind");
    options.arguments = {
        "--tool=memcheck",
        "--leak-check=full",
        "--show-leak-kinds=definite",
        "--errors-for-leak-kinds=definite",
        "--error-exitcode=" + std::to_string(valgrind_error_status),
        "--num-callers=40",
        // The driver unloads its libraries at exit; their frames would show as "???".
        "--keep-debuginfo=yes",
        // The desktop-bus library that SDL starts forks to launch a bus; that copy of the demo
        // runs none of our code.
        "--child-silent-after-fork=yes",
        "--suppressions=" ONDREL_RELIABILITY_VALGRIND_SUPPRESSIONS,
        "--log-file=" + (scratch / "valgrind.log").string(),
        ONDREL_RELIABILITY_DEMO,
    };
    options.working_directory = work;
    options.stdout_file = scratch / "stdout";
    options.stderr_file = scratch / "stderr";
    options.environment = {{"ONDREL_BACKTRACE", std::nullopt}};
    const auto started = std::chrono::steady_clock::now();
    test_support::ChildProcess demo(options);

    // Each time the demo has read the fragment file, the next one is put in its place: texts
    // that build, then texts that do not, then none.
    int fragments_read = 0;
    auto replace_fragment = [&](const std::string& text) {
        test_support::write_file(scratch / "next.frag", text);
        std::filesystem::rename(scratch / "next.frag", work / e2e::fragment_file);
    };
    while (demo.running() && opens.opens(frame_marker_file) < frames &&
           std::chrono::steady_clock::now() - started < run_limit) {
        x11.poll();
        opens.poll();
        const int read = opens.closes(e2e::fragment_file);
        if (read != fragments_read) {
            fragments_read = read;
            if (read < builds) {
                replace_fragment(e2e::flat_fragment_text(read % 2 ? e2e::colour_a : e2e::colour_b));
            } else if (read < builds + failed_builds) {
                replace_fragment(broken_fragment_text());
            } else {
                std::filesystem::remove(work / e2e::fragment_file);
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    const int frames_drawn = opens.opens(frame_marker_file);
    std::cout << frames_drawn << " frames after "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                  started)
                     .count()
              << " s; " << fragments_read << " reads of the fragment file\n";
    ASSERT_GE(frames_drawn, frames)
        << "stderr: " << test_support::read_file(scratch / "stderr")
        << summary_of(test_support::read_file(scratch / "valgrind.log"));

    auto window = x11.find_viewable_window(e2e::window_title, demo.pid());
    ASSERT_TRUE(window) << "the demo's window is not to be found";
    x11.request_close(*window);
    const test_support::ExitStatus status = demo.wait(10min);

    const std::string log = test_support::read_file(scratch / "valgrind.log");
    std::cout << "valgrind: ended with " << status << "\n" << summary_of(log);
    EXPECT_TRUE(status.is(0)) << status << "; the whole log:\n" << log;
    EXPECT_EQ(test_support::read_file(scratch / "stdout"), e2e::progress_lines);
    EXPECT_EQ(test_support::read_file(scratch / "stderr"), "");
}

}  // namespace
}  // namespace reliability
