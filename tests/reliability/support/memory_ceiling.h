// A ceiling on a child process's resident memory, watched from a thread of its own: a child that
// passes it is killed there and then, so that one allocating without end fails its test instead
// of taking the machine's memory. The kill goes through a pidfd, which can never reach another
// process that took the child's id after it was reaped. Depends on Linux pidfds and /proc; made
// and read on the test's main thread.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <stop_token>
#include <thread>

namespace reliability {

class MemoryCeiling {
  public:
    // Watches until the child ends or the object goes. Throws std::runtime_error when the child
    // cannot be watched (it must not have been reaped yet).
    MemoryCeiling(pid_t child, std::size_t ceiling_bytes);
    ~MemoryCeiling();
    MemoryCeiling(const MemoryCeiling&) = delete;
    MemoryCeiling& operator=(const MemoryCeiling&) = delete;

    std::size_t ceiling_bytes() const { return ceiling_; }
    // The highest resident memory seen so far.
    std::size_t peak_bytes() const { return peak_.load(); }
    bool passed() const { return peak_bytes() > ceiling_; }

  private:
    void watch(std::stop_token stop);

    pid_t child_;
    int pidfd_ = -1;
    std::size_t ceiling_;
    std::atomic<std::size_t> peak_{0};
    std::jthread watcher_;  // joined before the pidfd is closed
};

}  // namespace reliability
