// Runs a program as a child process for the tests and the benchmarks: in a given working
// directory, with changes to the inherited environment, its standard output, standard error and
// optionally file descriptor 3 written to files, or any of its descriptors given a pipe whose
// lines are read as they come, each stamped with the monotonic clock; and a wait that kills the
// child when it overruns and takes its peak resident memory from the kernel.
// Depends on POSIX fork/exec only. Used from one thread, the test's or the benchmark's main one.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The captured streams are read back with read_file.
#include "tests/support/file_contents.h"

namespace test_support {

struct EnvironmentChange {
    std::string name;
    std::optional<std::string> value;  // none: the variable is removed
};

struct ChildOptions {
    std::filesystem::path program;
    std::vector<std::string> arguments;  // after the program's own name
    std::filesystem::path working_directory;
    // Where the captured streams go; the files are created (truncated) at start.
    std::filesystem::path stdout_file;
    std::filesystem::path stderr_file;
    std::optional<std::filesystem::path> fd3_file;  // none: fd 3 is closed in the child
    // fd 3 shares standard error's file, so the order of what is written on both shows.
    bool fd3_joins_stderr = false;
    bool stdout_to_dev_full = false;  // stdout_file is then left alone
    // Descriptors of the child that each write into a pipe which the parent reads as it comes
    // (ChildProcess::read_pipes); with 1 among them, stdout_file is left alone.
    std::vector<int> piped_descriptors;
    std::vector<EnvironmentChange> environment;
};

struct ExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = 0;         // the exit code, or the signal number
    bool timed_out = false;

    bool is(int exit_code) const { return exited && !timed_out && code == exit_code; }
};

std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

// CLOCK_MONOTONIC in nanoseconds: the clock of the lines' stamps, which a program of our own in
// the child can read too.
std::int64_t monotonic_ns();

// A whole line that came on a pipe, and when it came.
struct StampedLine {
    std::int64_t ns;
    std::string text;
};

class ChildProcess {
  public:
    // Starts the child; a failure to start throws std::runtime_error with the reason.
    explicit ChildProcess(const ChildOptions& options);
    ~ChildProcess();  // kills and reaps a child that still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The monotonic time just before the child was started.
    std::int64_t started_ns() const { return started_ns_; }

    // Waits for the child to end; past the timeout it is killed and the status says so. The
    // pipes are read meanwhile, so that the child never blocks on a write while it ends.
    ExitStatus wait(std::chrono::milliseconds timeout);

    // Sends a signal to a child that still runs.
    void signal(int signal_number);

    // Reads what comes on the pipes until the timeout has passed, until until() holds or until
    // every pipe has been closed by its writers.
    void read_pipes(std::chrono::milliseconds timeout, const std::function<bool()>& until = {});
    // Everything that came on the child's descriptor so far, and its whole lines.
    const std::string& text_from(int child_descriptor) const;
    const std::vector<StampedLine>& lines_from(int child_descriptor) const;

    // The child's peak resident memory in KiB once it has ended; 0 before.
    long peak_resident_kib() const { return peak_resident_kib_; }

  private:
    struct Pipe {
        int child_descriptor = -1;
        int read_end = -1;  // -1 once its writers have all closed it
        std::string text;
        std::string pending;  // the start of a line still to be ended
        std::vector<StampedLine> lines;
    };

    bool reap(int options);
    // Reads whatever one poll until the deadline brings; false once no pipe is open.
    bool read_some(std::int64_t deadline_ns);
    const Pipe& pipe_of(int child_descriptor) const;

    pid_t pid_ = -1;
    std::int64_t started_ns_ = 0;
    std::optional<ExitStatus> status_;
    long peak_resident_kib_ = 0;
    std::vector<Pipe> pipes_;
};

// The program's path as the shell's PATH search finds it, or the name itself when not found.
std::filesystem::path find_program(const std::string& name);

}  // namespace test_support
