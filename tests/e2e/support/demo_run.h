// One run of the real demo binary for an end-to-end test: a fresh temporary working directory
// holding the given files, the demo started in it with its output captured, its window found
// by title and read back, and the end of the run with its exit status. Watches every window
// mapped from before the start, so a test can tell that none ever was.
// Depends on the tests' shared child processes and scratch directory, and on x11_session. Used
// from the test's main thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/support/x11_session.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_directory.h"

namespace e2e {

using namespace std::chrono_literals;

inline constexpr const char* window_title = "ondrel window";

inline constexpr const char* progress_lines =
    "init demo\n- audio\n- gfx\n-- display\n-- textures\n-- buffers & indices\n-- shaders\n"
    "-- get dimensions\n- start\n- mainloop\n";

inline constexpr const char* failure_report_mark = "<failure report>";

enum class DemoBuild {
    plain,           // the demo as users run it
    release_traced,  // the same program, noting each release on fd 3
};

struct DemoSetup {
    std::vector<std::pair<std::string, std::string>> files = {};  // name, content
    std::vector<test_support::EnvironmentChange> environment = {};
    bool stdout_to_dev_full = false;
    DemoBuild build = DemoBuild::plain;
};

// A silent WAV of 20 seconds: plays longer than any test runs, and no one hears it.
std::string quiet_music();

// The repo's own music file, or while the repo has none, an Ogg Vorbis file made here.
std::string repo_music();

std::filesystem::path logo_path();

class DemoRun {
  public:
    // Throws std::runtime_error when the demo cannot be started or no X display answers.
    explicit DemoRun(const DemoSetup& setup);
    ~DemoRun();
    DemoRun(const DemoRun&) = delete;
    DemoRun& operator=(const DemoRun&) = delete;

    pid_t pid() const { return child_->pid(); }
    X11Session& x11() { return x11_; }

    // Changes the working directory while the demo runs; a write replaces the file at once.
    void write(const std::string& name, const std::string& content);
    void remove(const std::string& name);
    std::filesystem::path path(const std::string& name) const;

    // Waits until standard output holds the text; false when the demo ends first or time runs
    // out.
    bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout = 20s);

    // The demo's window once it is viewable; none when the demo ends first or time runs out.
    std::optional<WindowId> wait_for_window(std::chrono::milliseconds timeout = 20s);

    std::optional<Picture> read_window();

    // Reads the window until a picture passes; gives that picture, or the last one read.
    std::optional<Picture> wait_for_picture(const std::function<bool(const Picture&)>& passes,
                                            std::chrono::milliseconds timeout = 10s);

    // Reads the window for the whole time; gives the first picture that does not pass, if any.
    std::optional<Picture> first_picture_failing(const std::function<bool(const Picture&)>& passes,
                                                 std::chrono::milliseconds duration);

    void resize_window(int width, int height);
    void close_window();

    // Waits for the demo to end, watching maps meanwhile; kills it when time runs out.
    test_support::ExitStatus wait_for_exit(std::chrono::milliseconds timeout = 20s);

    // Whether the demo's process mapped a window at any time since the run began.
    bool window_ever_mapped();

    std::string standard_output() const;
    // With the release-traced build, the lines of fd 3 are mixed into standard error in the
    // order in which they were written.
    std::string standard_error() const;
    // What the release-traced build wrote on fd 3, one line per released object, with the
    // failure report, if any, in its place among them as failure_report_mark.
    std::vector<std::string> release_trace() const;

  private:
    // Made before, and so removed after, everything below that writes into it.
    test_support::ScratchDirectory scratch_{"e2e"};
    std::filesystem::path working_directory_;
    X11Session x11_;
    std::unique_ptr<test_support::ChildProcess> child_;
    std::optional<WindowId> window_;
};

}  // namespace e2e
