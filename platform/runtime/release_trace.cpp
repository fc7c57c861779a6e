/*
 * note_release writes each note as one line to the descriptor set by enable_release_trace, and
 * does nothing while it stays -1.
 */
#include "platform/runtime/release_trace.h"

#include <unistd.h>

#include <string>

namespace runtime {
namespace {
int trace_fd = -1;
}

void enable_release_trace(int fd) { trace_fd = fd; }

void note_release(const char* what) {
    if (trace_fd < 0) return;
    std::string line = std::string(what) + "\n";
    [[maybe_unused]] ssize_t ignored = ::write(trace_fd, line.data(), line.size());
}

}  // namespace runtime
