/*
 * Starts the demo binary for one test run in a scratch working directory, then lets the test
 * change that directory's files, poll the X session for the demo's window and its pixels, and wait
 * for output or for the process to end. Each waiting method polls X11 first, checks its condition,
 * stops early once the child has ended, and sleeps briefly between rounds until a steady-clock
 * deadline. Output is read back from the files the child writes under scratch_/out, and
 * release_trace splits standard error into the fd 3 lines and one mark for the failure report.
 */
#include "tests/e2e/support/demo_run.h"

#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/e2e/support/failure_report.h"
#include "tests/support/sound_files.h"

namespace e2e {
namespace {

// Chooses the build's path from the compile-time definitions and throws, naming the path, when it
// is empty or does not exist.
std::filesystem::path demo_binary(DemoBuild build) {
    std::filesystem::path path =
        build == DemoBuild::plain ? ONDREL_E2E_DEMO : ONDREL_E2E_TRACED_DEMO;
    if (path.empty() || !std::filesystem::exists(path)) {
        throw std::runtime_error("the demo binary is not built: '" + path.string() + "'");
    }
    return path;
}

// The pause between rounds of every waiting loop, so the loops do not spin while a deadline is
// still seconds away.
void pause_briefly() { std::this_thread::sleep_for(10ms); }

}  // namespace

// A zero amplitude with the Tone's other fields at their defaults gives silence, encoded as WAV.
std::string quiet_music() {
    return test_support::encode_tone(test_support::Tone{.amplitude = 0.0},
                                     test_support::SoundFormat::wav);
}

// Prefers the file at the configured path; otherwise a 20-second 440 Hz stereo tone at 44.1 kHz
// and a tenth of full scale, encoded as Ogg Vorbis.
std::string repo_music() {
    std::filesystem::path path = ONDREL_E2E_REPO_MUSIC;
    if (std::filesystem::exists(path)) return test_support::read_file(path);
    return test_support::encode_tone(test_support::Tone{.sample_rate = 44100,
                                                        .channels = 2,
                                                        .frequency = 440.0,
                                                        .seconds = 20.0,
                                                        .amplitude = 0.1},
                                     test_support::SoundFormat::ogg_vorbis);
}

std::filesystem::path logo_path() { return ONDREL_E2E_LOGO; }

// scratch_ is declared before working_directory_ and so already exists here; the out directory
// takes the captured streams and the files being saved, so it must exist before write and before
// the child starts.
DemoRun::DemoRun(const DemoSetup& setup) : working_directory_(scratch_ / "work") {
    std::filesystem::create_directory(working_directory_);
    std::filesystem::create_directory(scratch_ / "out");
    for (const auto& [name, content] : setup.files) write(name, content);
    test_support::ChildOptions options;
    options.program = demo_binary(setup.build);
    options.working_directory = working_directory_;
    options.stdout_file = scratch_ / "out" / "stdout";
    options.stderr_file = scratch_ / "out" / "stderr";
    // fd 3's lines go into standard error's file in the order written, so that the test sees
    // whether the report came before the releases.
    options.fd3_joins_stderr = setup.build == DemoBuild::release_traced;
    options.stdout_to_dev_full = setup.stdout_to_dev_full;
    // A developer's shell may switch the stack trace on; the tests read the plain report.
    options.environment.push_back({"ONDREL_BACKTRACE", std::nullopt});
    options.environment.insert(options.environment.end(), setup.environment.begin(),
                               setup.environment.end());
    // Started last, once the directory holds every setup file, so the demo never sees it half
    // filled.
    child_ = std::make_unique<test_support::ChildProcess>(options);
}

// The child goes first, before its directory.
DemoRun::~DemoRun() { child_.reset(); }

// The name is relative to the working directory; the temporary copy lives in out, so it never
// shows among the demo's files.
void DemoRun::write(const std::string& name, const std::string& content) {
    // Saved beside and renamed over it, as editors save: each read gets the old text or the new
    // one, never a part of it.
    std::filesystem::path saving = scratch_ / "out" / (name + ".saving");
    test_support::write_file(saving, content);
    std::filesystem::rename(saving, working_directory_ / name);
}

std::filesystem::path DemoRun::path(const std::string& name) const {
    return working_directory_ / name;
}

// A name that does not exist is no error: std::filesystem::remove then returns false, and the
// result is dropped.
void DemoRun::remove(const std::string& name) {
    std::filesystem::remove(working_directory_ / name);
}

// Compares the whole of standard output with the text, not a prefix, so the text must hold every
// line written so far; once the child has ended the file is read one more time, as it may have
// written its last lines after the first check.
bool DemoRun::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        x11_.poll();
        if (standard_output() == text) return true;
        if (!child_->running()) return standard_output() == text;
        pause_briefly();
    }
    return false;
}

std::optional<WindowId> DemoRun::wait_for_window(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        x11_.poll();
        // Once found, the window is kept in window_ and not looked up again; read_window,
        // resize_window and close_window all use it.
        if (!window_) window_ = x11_.find_viewable_window(window_title, pid());
        if (window_) return window_;
        // Checked after the lookup, so a window found just as the demo ends is still returned.
        if (!child_->running()) return std::nullopt;
        pause_briefly();
    }
    return std::nullopt;
}

// Gives none until wait_for_window has found the window.
std::optional<Picture> DemoRun::read_window() {
    x11_.poll();
    if (!window_) return std::nullopt;
    return x11_.read_pixels(*window_);
}

std::optional<Picture> DemoRun::wait_for_picture(const std::function<bool(const Picture&)>& passes,
                                                 std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<Picture> last;
    // Stops early when the demo ends; a picture that never passes still comes back as the last one
    // read, for the caller's message, and none comes back when no picture was read at all.
    while (std::chrono::steady_clock::now() < deadline && child_->running()) {
        if (auto picture = read_window()) {
            if (passes(*picture)) return picture;
            last = std::move(picture);
        }
        pause_briefly();
    }
    return last;
}

// Unlike wait_for_picture this keeps reading for the whole duration even after the demo ends, and
// a round without a window counts as passing.
std::optional<Picture> DemoRun::first_picture_failing(
    const std::function<bool(const Picture&)>& passes, std::chrono::milliseconds duration) {
    auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        auto picture = read_window();
        if (picture && !passes(*picture)) return picture;
        pause_briefly();
    }
    return std::nullopt;
}

// This and close_window do nothing until the window has been found.
void DemoRun::resize_window(int width, int height) {
    if (window_) x11_.resize(*window_, width, height);
}

void DemoRun::close_window() {
    if (window_) x11_.request_close(*window_);
}

// After the loop, wait(0ms) allows no more time, so a child still running is killed there and its
// status marked timed out; the last poll takes in maps made just before the end.
test_support::ExitStatus DemoRun::wait_for_exit(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (child_->running() && std::chrono::steady_clock::now() < deadline) {
        x11_.poll();
        pause_briefly();
    }
    x11_.poll();
    return child_->wait(0ms);
}

// Looks through every window the session recorded as mapped, not only the one found by title.
bool DemoRun::window_ever_mapped() {
    x11_.poll();
    for (const auto& mapped : x11_.mapped_windows()) {
        // A window gone before it could be asked may have been the demo's: count it.
        if (!mapped.pid || *mapped.pid == pid() || mapped.title == window_title) return true;
    }
    return false;
}

std::string DemoRun::standard_output() const {
    return test_support::read_file(scratch_ / "out" / "stdout");
}

std::string DemoRun::standard_error() const {
    return test_support::read_file(scratch_ / "out" / "stderr");
}

// Lines before a report are kept; the line starting "thread 'main'" becomes failure_report_mark,
// and the lines after it are dropped up to and including the stack trace hint, after which lines
// are kept again. For example A, "thread 'main' failed at x:1: m", the hint, B give A, the mark,
// B. A report without the hint drops every later line.
std::vector<std::string> DemoRun::release_trace() const {
    std::istringstream lines(standard_error());
    std::vector<std::string> result;
    bool in_report = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("thread 'main'")) {
            result.push_back(failure_report_mark);
            in_report = true;
        } else if (in_report) {
            in_report = line != stack_trace_hint;
        } else {
            result.push_back(line);
        }
    }
    return result;
}

}  // namespace e2e
