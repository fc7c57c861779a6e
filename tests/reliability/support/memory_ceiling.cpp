#include "tests/reliability/support/memory_ceiling.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tests/reliability/support/process_memory.h"

namespace reliability {
namespace {

// Through syscall(2): the declarations of <sys/pidfd.h> in glibc 2.36 lack C linkage, so C++
// cannot link them.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

void kill_through(int pidfd) { ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0); }

// A pidfd turns readable when its process ends.
bool has_ended(int pidfd) {
    pollfd ended{pidfd, POLLIN, 0};
    return ::poll(&ended, 1, 0) != 0;
}

}  // namespace

MemoryCeiling::MemoryCeiling(pid_t child, std::size_t ceiling_bytes)
    : child_(child), pidfd_(open_pidfd(child)), ceiling_(ceiling_bytes) {
    if (pidfd_ < 0) {
        throw std::runtime_error("pidfd_open(" + std::to_string(child) +
                                 "): " + std::strerror(errno));
    }
    watcher_ = std::jthread([this](std::stop_token stop) { watch(stop); });
}

MemoryCeiling::~MemoryCeiling() {
    watcher_.request_stop();
    watcher_.join();
    ::close(pidfd_);
}

void MemoryCeiling::watch(std::stop_token stop) {
    while (!stop.stop_requested()) {
        const std::size_t resident = resident_bytes(child_);
        // Read before the check: while the child has not ended, nobody can have reaped it, so the
        // figure was its own.
        if (has_ended(pidfd_)) return;
        if (resident > peak_.load()) peak_.store(resident);
        if (resident > ceiling_) {
            kill_through(pidfd_);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace reliability
