/*
 * Starts a child with fork and execve and follows it until it ends. The constructor prepares every
 * descriptor, argument and environment entry first, so that between fork and exec the child only
 * moves descriptors, changes directory and execs, sending a failed exec's errno back on a
 * close-on-exec pipe. The parent keeps only the read ends of the piped descriptors, which
 * read_some polls and splits into stamped lines. reap caches the exit status once, and running,
 * wait, signal and the destructor all go through it.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace test_support {
namespace {

constexpr std::int64_t ns_per_ms = 1000000;

// Owns one descriptor and closes it on destruction; release hands the number on without closing
// it.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// Every descriptor is opened close-on-exec, so only what set_up_child clears reaches the child.
int open_or_throw(const std::filesystem::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    }
    return fd;
}

int open_capture(const std::filesystem::path& path) {
    return open_or_throw(path, O_WRONLY | O_CREAT | O_TRUNC);
}

std::pair<Descriptor, Descriptor> open_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    }
    return {Descriptor(ends[0]), Descriptor(ends[1])};
}

// Starts from this process's environment and applies the changes in order, so a later change of a
// name wins and one without a value removes it. Entries without '=' are dropped, and the map
// yields the rest sorted by name.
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

// A descriptor of the parent that the child gets under the number it expects.
struct Handover {
    int child_number;
    int parent_fd;
};

// Only async-signal-safe calls between fork and exec: everything is prepared beforehand.
bool set_up_child(const char* directory, Handover* handovers, std::size_t count, int above) {
    // Out of the way first, so that no source is overwritten by another's target, whatever
    // numbers the parent had free.
    for (std::size_t i = 0; i < count; ++i) {
        // Each source is duplicated at or above `above`, which exceeds every child_number, so no
        // dup2 below can overwrite a source still to be used.
        handovers[i].parent_fd = ::fcntl(handovers[i].parent_fd, F_DUPFD, above);
        if (handovers[i].parent_fd < 0) return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (::dup2(handovers[i].parent_fd, handovers[i].child_number) < 0) return false;
    }
    // Nothing else of the parent reaches the child; without fd3_file that includes fd 3.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // close_range also marked the targets from 3 up, so each handed-over number has its flag
    // cleared again.
    for (std::size_t i = 0; i < count; ++i) {
        if (::fcntl(handovers[i].child_number, F_SETFD, 0) < 0) return false;
    }
    return ::chdir(directory) == 0;
}

// Reached only in the forked child. execve does not return on success, so what follows is failure:
// errno goes to the parent, and _exit skips the copied parent's atexit handlers and stdio buffers.
[[noreturn]] void become_child(const char* program, const char* directory, char** argv, char** envp,
                               Handover* handovers, std::size_t count, int above, int report) {
    if (set_up_child(directory, handovers, count, above)) ::execve(program, argv, envp);
    int error = errno;
    [[maybe_unused]] ssize_t ignored = ::write(report, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

// A child killed at its deadline prints "killed after its timeout, ended by signal 9 (...)", with
// strsignal's text in the parentheses.
std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
    if (status.timed_out) out << "killed after its timeout, ";
    if (status.exited) return out << "exit status " << status.code;
    return out << "ended by signal " << status.code << " (" << strsignal(status.code) << ")";
}

std::int64_t monotonic_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

ChildProcess::ChildProcess(const ChildOptions& options) {
    const auto piped = [&](int child_number) {
        return std::ranges::find(options.piped_descriptors, child_number) !=
               options.piped_descriptors.end();
    };
    std::vector<Descriptor> kept;  // the parent's ends of what the child gets, closed after fork
    std::vector<Handover> handovers;
    const auto hand_over = [&](int child_number, int parent_fd) {
        kept.emplace_back(parent_fd);
        handovers.push_back({child_number, parent_fd});
    };
    // Standard input is /dev/null, so the child never waits on the test's terminal.
    hand_over(0, open_or_throw("/dev/null", O_RDONLY));
    if (!piped(1)) {
        hand_over(1, options.stdout_to_dev_full ? open_or_throw("/dev/full", O_WRONLY)
                                                : open_capture(options.stdout_file));
    }
    hand_over(2, open_capture(options.stderr_file));
    const int err = kept.back().get();
    if (options.fd3_joins_stderr) {
        // The duplicate shares standard error's open file and offset, so writes on 2 and 3 land in
        // the order they happen.
        hand_over(3, ::fcntl(err, F_DUPFD_CLOEXEC, 3));
    } else if (options.fd3_file) {
        hand_over(3, open_capture(*options.fd3_file));
    }
    std::vector<Descriptor> read_ends;
    for (int child_number : options.piped_descriptors) {
        auto [read_end, write_end] = open_pipe();
        // hand_over's kept takes the write end over, so it is closed in the parent after fork.
        hand_over(child_number, write_end.release());
        read_ends.push_back(std::move(read_end));
        Pipe& pipe = pipes_.emplace_back();
        pipe.child_descriptor = child_number;
    }
    // With piped descriptors {1, 4} this stays 10; with {12} it becomes 13.
    int above = 10;
    for (const Handover& handover : handovers) above = std::max(above, handover.child_number + 1);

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

    // A successful execve closes the child's write end, and the read below then returns 0.
    auto [report_read, report_write] = open_pipe();

    started_ns_ = monotonic_ns();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        become_child(program.c_str(), directory.c_str(), argv.data(), envp.data(), handovers.data(),
                     handovers.size(), above, report_write.get());
    }
    // The pipe closes on a successful exec; otherwise it carries the child's errno.
    report_write.reset();
    // The parent's copies must go, or a pipe's read end would never see end-of-file after the
    // child closes its own.
    kept.clear();
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report_read.get(), &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    if (n == sizeof error) {
        // Collects the child that ended with _exit(127), leaving no zombie behind the exception.
        reap(0);
        throw std::runtime_error("cannot start " + program + " in " + directory + ": " +
                                 std::strerror(error));
    }
    // The read ends pass to pipes_ only now. Had the constructor thrown, the destructor would not
    // run, and read_ends' own destructors close them.
    for (std::size_t i = 0; i < pipes_.size(); ++i) pipes_[i].read_end = read_ends[i].release();
}

ChildProcess::~ChildProcess() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        reap(0);
    }
    for (const Pipe& pipe : pipes_) {
        if (pipe.read_end >= 0) ::close(pipe.read_end);
    }
}

// options 0 blocks, and WNOHANG returns at once. The first status found is cached, so later calls
// return true without waiting again on a pid already reaped. r differs from pid_ for a running
// child under WNOHANG and for a failed call.
bool ChildProcess::reap(int options) {
    if (status_) return true;
    int raw = 0;
    rusage usage{};
    pid_t r;
    do {
        r = ::wait4(pid_, &raw, options, &usage);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) return false;
    ExitStatus status;
    status.exited = WIFEXITED(raw);
    status.code = status.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
    status_ = status;
    peak_resident_kib_ = usage.ru_maxrss;
    return true;
}

bool ChildProcess::running() { return pid_ > 0 && !reap(WNOHANG); }

ExitStatus ChildProcess::wait(std::chrono::milliseconds timeout) {
    const std::int64_t deadline = monotonic_ns() + timeout.count() * ns_per_ms;
    while (running()) {
        const std::int64_t now = monotonic_ns();
        if (now >= deadline) {
            ::kill(pid_, SIGKILL);
            reap(0);
            status_->timed_out = true;
            break;
        }
        // Pipes are read for at most 5 ms per round so the exit check stays frequent. With no pipe
        // open, read_some returns false at once and the loop sleeps instead.
        if (!read_some(std::min(deadline, now + 5 * ns_per_ms))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return *status_;
}

void ChildProcess::signal(int signal_number) {
    if (running()) ::kill(pid_, signal_number);
}

void ChildProcess::read_pipes(std::chrono::milliseconds timeout,
                              const std::function<bool()>& until) {
    const std::int64_t deadline = monotonic_ns() + timeout.count() * ns_per_ms;
    while (!(until && until()) && monotonic_ns() < deadline && read_some(deadline)) {
    }
}

bool ChildProcess::read_some(std::int64_t deadline_ns) {
    std::vector<pollfd> ready;
    for (const Pipe& pipe : pipes_) {
        if (pipe.read_end >= 0) ready.push_back({pipe.read_end, POLLIN, 0});
    }
    if (ready.empty()) return false;
    // The poll waits at most 100 ms: 250 ms left polls for 100, 3 ms left for 3, a passed deadline
    // for 0.
    const std::int64_t left_ms = (deadline_ns - monotonic_ns()) / ns_per_ms;
    const int polled = ::poll(ready.data(), ready.size(),
                              static_cast<int>(std::clamp<std::int64_t>(left_ms, 0, 100)));
    // An interrupted poll counts as progress, so callers loop again; any other failure ends
    // reading as if no pipe were open.
    if (polled < 0) return errno == EINTR;
    char buffer[4096];
    for (const pollfd& entry : ready) {
        // POLLHUP is taken too, so a closed pipe reads 0 and is closed below.
        if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        Pipe& pipe = *std::ranges::find(pipes_, entry.fd, &Pipe::read_end);
        const ssize_t got = ::read(pipe.read_end, buffer, sizeof buffer);
        if (got > 0) {
            const std::int64_t now = monotonic_ns();
            // text keeps every byte; pending keeps what follows the last newline. Example:
            // "ab\ncd" adds the line "ab" with this read's time and leaves "cd" pending.
            pipe.text.append(buffer, static_cast<std::size_t>(got));
            pipe.pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pipe.pending.find('\n')) != std::string::npos;) {
                pipe.lines.push_back({now, pipe.pending.substr(0, end)});
                pipe.pending.erase(0, end + 1);
            }
        } else if (got == 0 || errno != EINTR) {
            ::close(std::exchange(pipe.read_end, -1));
        }
    }
    return true;
}

const ChildProcess::Pipe& ChildProcess::pipe_of(int child_descriptor) const {
    auto found = std::ranges::find(pipes_, child_descriptor, &Pipe::child_descriptor);
    if (found == pipes_.end()) {
        throw std::invalid_argument("descriptor " + std::to_string(child_descriptor) +
                                    " of the child has no pipe");
    }
    return *found;
}

const std::string& ChildProcess::text_from(int child_descriptor) const {
    return pipe_of(child_descriptor).text;
}

const std::vector<StampedLine>& ChildProcess::lines_from(int child_descriptor) const {
    return pipe_of(child_descriptor).lines;
}

std::filesystem::path find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    // Directories are tried in PATH's order, falling back to /usr/bin then /bin when PATH is
    // unset.
    std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        std::filesystem::path candidate = std::filesystem::path(directory) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return name;
}

}  // namespace test_support
