/*
 * Starts a test's child process with its standard streams sent to files and gets back how it
 * ended. The constructor builds argv, the environment and every descriptor before forking, so the
 * child only has to move descriptors, change directory and exec. An exec failure comes back as
 * errno through a close-on-exec pipe and becomes an exception. After that, reap records the status
 * once, and running, wait, signal and the destructor all go through it. Small helpers find
 * programs on PATH and read or write whole files.
 */
#include "tests/e2e/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

// Owns one descriptor and closes it when destroyed. It cannot be copied, so each descriptor is
// closed exactly once; reset closes it early.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

int open_or_throw(const std::filesystem::path& path, int flags) {
    // O_CLOEXEC keeps these descriptors out of every child except where dup2 copies them onto 0 to
    // 3, because dup2's target does not inherit the flag. Mode 0644 applies only when O_CREAT
    // creates the file.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    }
    return fd;
}

int open_capture(const std::filesystem::path& path) {
    return open_or_throw(path, O_WRONLY | O_CREAT | O_TRUNC);
}

// Copies this process's environment into a map sorted by name and drops entries that have no '='.
// Changes apply in order, so the last change to a name wins; a change with no value removes the
// variable. For example {"HOME", ""} produces "HOME=".
std::vector<std::string> child_environment(const std::vector<EnvironmentChange>& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& change : changes) {
        if (change.value) {
            variables[change.name] = *change.value;
        } else {
            variables.erase(change.name);
        }
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
    return result;
}

// Only async-signal-safe calls between fork and exec: everything is prepared beforehand.
bool set_up_child(const char* directory, int out, int err, int fd3) {
    // Out of the way first, so that no source is overwritten by another's target, whatever
    // numbers the test process had free.
    auto high = [](int fd) { return fd < 0 ? fd : ::fcntl(fd, F_DUPFD, 10); };
    // high() moves each descriptor to the lowest free number at 10 or above before any dup2.
    // Without it, if out were 2 and err were 1, dup2(out, 1) would overwrite err's source before
    // dup2(err, 2) could copy it.
    int in = high(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    out = high(out);
    err = high(err);
    if (in < 0 || out < 0 || err < 0) return false;
    if (fd3 >= 0 && (fd3 = high(fd3)) < 0) return false;
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) return false;
    if (fd3 >= 0 && ::dup2(fd3, 3) < 0) return false;
    // Nothing else of the test process reaches the child; without fd3_file that includes fd 3.
    ::close_range(fd3 >= 0 ? 4 : 3, ~0U, CLOSE_RANGE_CLOEXEC);
    return ::chdir(directory) == 0;
}

// execve returns only on failure. The errno then goes to the parent through the pipe, and _exit
// skips atexit handlers and stdio flushing, which belong to the parent's copy of the process.
[[noreturn]] void become_child(const char* program, const char* directory, char** argv, char** envp,
                               int out, int err, int fd3, int report) {
    if (set_up_child(directory, out, err, fd3)) ::execve(program, argv, envp);
    int error = errno;
    [[maybe_unused]] ssize_t ignored = ::write(report, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

// code holds the exit status when exited is set and the signal number otherwise.
std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
    if (status.timed_out) out << "killed after its timeout, ";
    if (status.exited) return out << "exit status " << status.code;
    return out << "ended by signal " << status.code << " (" << strsignal(status.code) << ")";
}

// fd3_joins_stderr takes a copy of err numbered 3 or higher, so fd 3 of the child writes into the
// same capture file as standard error.
ChildProcess::ChildProcess(const ChildOptions& options) {
    Descriptor out(options.stdout_to_dev_full ? open_or_throw("/dev/full", O_WRONLY)
                                              : open_capture(options.stdout_file));
    Descriptor err(open_capture(options.stderr_file));
    Descriptor fd3(options.fd3_joins_stderr ? ::fcntl(err.get(), F_DUPFD_CLOEXEC, 3)
                   : options.fd3_file       ? open_capture(*options.fd3_file)
                                            : -1);

    std::string program = options.program.string();
    std::string directory = options.working_directory.string();
    std::vector<std::string> arguments = options.arguments;
    std::vector<char*> argv{program.data()};
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = child_environment(options.environment);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    }
    Descriptor report_read(report[0]);
    Descriptor report_write(report[1]);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        become_child(program.c_str(), directory.c_str(), argv.data(), envp.data(), out.get(),
                     err.get(), fd3.get(), report_write.get());
    }
    // The pipe closes on a successful exec; otherwise it carries the child's errno.
    report_write.reset();
    // The parent has closed its write end, so read sees end of file once the child's copy closes
    // on a successful exec. A full int means the exec failed, and the child is reaped before the
    // throw so it does not remain a zombie.
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report_read.get(), &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    if (n == sizeof error) {
        reap(0);
        throw std::runtime_error("cannot start " + program + " in " + directory + ": " +
                                 std::strerror(error));
    }
}

ChildProcess::~ChildProcess() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        reap(0);
    }
}

// Once a status is stored, this returns true without calling waitpid again, since the pid is
// already reaped. With WNOHANG a child that is still running makes waitpid return 0, so the result
// is false.
bool ChildProcess::reap(int options) {
    if (status_) return true;
    int raw = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &raw, options);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) return false;
    ExitStatus status;
    status.exited = WIFEXITED(raw);
    status.code = status.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
    status_ = status;
    return true;
}

bool ChildProcess::running() { return pid_ > 0 && !reap(WNOHANG); }

// Polls every 5 ms. At the deadline it sends SIGKILL, waits with blocking, and marks the stored
// status timed_out, so the returned status shows signal 9.
ExitStatus ChildProcess::wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            reap(0);
            status_->timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return *status_;
}

void ChildProcess::signal(int signal_number) {
    if (running()) ::kill(pid_, signal_number);
}

// Returns the first executable match in PATH order, falling back to "/usr/bin:/bin" when PATH is
// unset. If nothing matches, the bare name is returned, and the exec of that name in the
// constructor then fails and throws.
std::filesystem::path find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        std::filesystem::path candidate = std::filesystem::path(directory) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return name;
}

// A file that cannot be opened yields an empty string rather than an error.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// A file that cannot be opened also fails the flush, so it throws like a failed write.
void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace e2e
