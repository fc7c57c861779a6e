// The resident memory of the test process or of another process, from /proc. Any thread.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace reliability {

// Resident set size in bytes; 0 when /proc cannot be read.
std::size_t resident_bytes();
std::size_t resident_bytes(pid_t pid);

}  // namespace reliability
