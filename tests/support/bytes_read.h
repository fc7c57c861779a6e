// The bytes that read(2) and its kin have taken so far, by the kernel's own count (rchar in
// /proc): of the calling thread alone, so that other threads' reads do not count, or of the
// whole process. Depends on Linux's /proc. Any thread.
#pragma once

#include <cstdint>

namespace test_support {

enum class Reader { calling_thread, whole_process };

// Throws std::runtime_error when /proc does not tell.
std::uint64_t bytes_read_by(Reader reader);

}  // namespace test_support
