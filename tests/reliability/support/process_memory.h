// The test process's own resident memory, from /proc. Any thread.
#pragma once

#include <cstddef>

namespace reliability {

// Resident set size in bytes; 0 when /proc cannot be read.
std::size_t resident_bytes();

}  // namespace reliability
