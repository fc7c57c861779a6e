#include "src/release_trace.h"

#include <string>

#include "platform/files/write_whole.h"

namespace host {
namespace {
int trace_fd = -1;
}

void enable_release_trace(int fd) { trace_fd = fd; }

void note_release(const char* label) {
    if (trace_fd < 0) return;
    const std::string line = std::string(label) + "\n";
    // The trace is the test's to read: a line it cannot take is for the test to miss, not for
    // the demo to fail on.
    [[maybe_unused]] const int ignored = files::write_whole(trace_fd, line);
}

}  // namespace host
