// Runs a program as a child process for the end-to-end tests: in a given working directory, with
// its standard output, standard error and optionally file descriptor 3 written to files, with
// changes to the inherited environment, and with a wait that kills the child when it overruns.
// Depends on POSIX fork/exec only. Used from the test's main thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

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
    std::vector<EnvironmentChange> environment;
};

struct ExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = 0;         // the exit code, or the signal number
    bool timed_out = false;

    bool is(int exit_code) const { return exited && !timed_out && code == exit_code; }
};

std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

class ChildProcess {
  public:
    // Starts the child; a failure to start throws std::runtime_error with the reason.
    explicit ChildProcess(const ChildOptions& options);
    ~ChildProcess();  // kills and reaps a child that still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();

    // Waits for the child to end; past the timeout it is killed and the status says so.
    ExitStatus wait(std::chrono::milliseconds timeout);

    // Sends a signal to a child that still runs.
    void signal(int signal_number);

  private:
    bool reap(int options);

    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
};

// The program's path as the shell's PATH search finds it, or the name itself when not found.
std::filesystem::path find_program(const std::string& name);

// The whole content of a file, or an empty text when it does not exist.
std::string read_file(const std::filesystem::path& path);

void write_file(const std::filesystem::path& path, const std::string& content);

}  // namespace e2e
