/*
 * Starts a benchmarked child with posix_spawn and collects what it writes. start copies the
 * harness's environment less the variables the run sets itself, adds the preload and the probe
 * descriptor, sends standard output and the probe to pipes and standard error to a file, and
 * stamps the start. read_some polls both pipes and splits the bytes that arrive into lines stamped
 * with the time of the read. wait polls for the exit while it keeps draining, kills at the
 * deadline, drains for up to 100 ms more and reports peak memory from wait4.
 */
#include "bench/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace bench {
namespace {

// The descriptor on which the child's probe writes: above the three standard ones and above
// what the demo's own tests use.
constexpr int child_probe_fd = 9;

// Variables of the harness's environment that would change what is measured unless the run
// sets them itself.
bool inherited(const char* entry) {
    // The match includes the "=", so only variables with exactly these names are dropped.
    for (const char* name : {"LD_PRELOAD=", "ONDREL_BENCH_PROBE_FD=", "LP_NO_RAST=",
                             "MESA_SHADER_CACHE_DISABLE=", "MESA_SHADER_CACHE_DIR="}) {
        if (std::strncmp(entry, name, std::strlen(name)) == 0) return false;
    }
    return true;
}

struct Pipe {
    int read = -1, write = -1;
    bool open() {
        int fds[2];
        // The harness's ends are close-on-exec so they do not pass into the child; the dup2
        // actions give the child copies without that flag.
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
};

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::optional<ChildRun> ChildRun::start(const ChildSpec& spec, std::string& failure) {
    Pipe output, probe;
    if (!output.open() || !probe.open()) {
        failure = std::string("pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (inherited(*entry)) environment.emplace_back(*entry);
    }
    // The spec's own entries come after these two.
    environment.push_back("LD_PRELOAD=" + spec.probe);
    environment.push_back("ONDREL_BENCH_PROBE_FD=" + std::to_string(child_probe_fd));
    for (const std::string& entry : spec.environment) environment.push_back(entry);

    std::vector<char*> argv, envp;
    for (const std::string& arg : spec.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in this order in the child, so a relative stderr_path is opened before the
    // chdir, from the harness's directory.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, spec.stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, probe.write, child_probe_fd);
    posix_spawn_file_actions_addchdir_np(&actions, spec.directory.c_str());

    ChildRun run;
    // Stamped before the spawn, so started_ns never falls after the child begins.
    run.started_ns_ = monotonic_ns();
    const int spawned =
        posix_spawn(&run.pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output.write);
    ::close(probe.write);
    // The parent closed its write ends just above, so these reads reach end of file once the child
    // and everything it spawned have closed theirs.
    run.output_fd_ = output.read;
    run.probe_fd_ = probe.read;
    // The read ends are already in run, so its destructor closes them; pid -1 keeps it from
    // killing anything.
    if (spawned != 0) {
        failure = spec.argv[0] + ": " + std::strerror(spawned);
        run.pid_ = -1;
        return std::nullopt;
    }
    return run;
}

ChildRun::ChildRun(ChildRun&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      output_fd_(std::exchange(other.output_fd_, -1)),
      probe_fd_(std::exchange(other.probe_fd_, -1)),
      started_ns_(other.started_ns_),
      pending_output_(std::move(other.pending_output_)),
      pending_probe_(std::move(other.pending_probe_)),
      output_(std::move(other.output_)),
      probe_(std::move(other.probe_)) {}

ChildRun::~ChildRun() {
    // The process is killed and then reaped, so no zombie is left behind.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    close_fd(output_fd_);
    close_fd(probe_fd_);
}

void ChildRun::split_lines(std::string& pending, std::vector<StampedLine>& into, const char* data,
                           std::size_t size) {
    // Every line from one read shares one stamp; a partial line waits in pending until its newline
    // arrives, and a last line with no newline is never emitted.
    const std::int64_t now = monotonic_ns();
    pending.append(data, size);
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        into.push_back({now, pending.substr(0, end)});
        pending.erase(0, end + 1);
    }
}

bool ChildRun::read_some(std::int64_t deadline_ns) {
    pollfd fds[2] = {{output_fd_, POLLIN, 0}, {probe_fd_, POLLIN, 0}};
    if (output_fd_ < 0 && probe_fd_ < 0) return false;
    const std::int64_t left_ms = (deadline_ns - monotonic_ns()) / 1000000;
    // The wait is capped at 100 ms and becomes 0 once the deadline has passed, so callers recheck
    // their conditions often.
    const int ready = ::poll(
        fds, 2, static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(left_ms, 100))));
    // An interrupted poll still counts as progress; any other error ends the pumping.
    if (ready < 0) return errno == EINTR;
    char buffer[4096];
    auto drain = [&](pollfd& entry, int& fd, std::string& pending, std::vector<StampedLine>& into) {
        // POLLHUP is included so that end of file is read and the pipe closed; a closed descriptor
        // is -1, which poll ignores.
        if (fd < 0 || (entry.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            split_lines(pending, into, buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            close_fd(fd);
        }
    };
    drain(fds[0], output_fd_, pending_output_, output_);
    drain(fds[1], probe_fd_, pending_probe_, probe_);
    return true;
}

std::optional<std::int64_t> ChildRun::first_probe(const std::string& kind) const {
    for (const StampedLine& line : probe_) {
        if (line.text.starts_with(kind + " ")) {
            // The rest of the line after the kind and its space is read as a number; stoll throws
            // when it is not one.
            return std::stoll(line.text.substr(kind.size() + 1));
        }
    }
    return std::nullopt;
}

std::size_t ChildRun::probe_count(const std::string& kind) const {
    std::size_t count = 0;
    // The trailing space keeps a kind from matching a longer kind that starts with it.
    for (const StampedLine& line : probe_) count += line.text.starts_with(kind + " ") ? 1 : 0;
    return count;
}

int ChildRun::wait(std::int64_t deadline_ns, long& peak_rss_kib) {
    peak_rss_kib = 0;
    if (pid_ <= 0) return -1;
    int status = 0;
    rusage usage{};
    for (;;) {
        // WNOHANG returns at once, so the loop can keep reading the pipes while it waits.
        const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) break;
        if (monotonic_ns() >= deadline_ns) {
            ::kill(pid_, SIGKILL);
            ::wait4(pid_, &status, 0, &usage);
            pid_ = -1;
            peak_rss_kib = usage.ru_maxrss;
            return -1;
        }
        // Keep the pipes drained, so that the child never blocks on a write while it ends.
        if (!read_some(std::min(deadline_ns, monotonic_ns() + 20000000))) ::usleep(20000);
    }
    pid_ = -1;
    // Lines still in the pipes when the child exited are read for up to 100 ms more.
    pump_until(monotonic_ns() + 100000000);
    // On Linux ru_maxrss is in kibibytes.
    peak_rss_kib = usage.ru_maxrss;
    // A death by signal yields -1, the same as a kill at the deadline.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bench
