// Writing a whole text to an open descriptor: interrupted and partial writes are repeated until
// every byte is out or the system refuses one. Allocates nothing, so that the process runtime can
// use it while memory has run out. Depends on POSIX; runs on the caller's thread.
#pragma once

#include <string_view>

namespace files {

// Yields 0 once the whole text is written, or the error number of the write that failed.
[[nodiscard]] int write_whole(int fd, std::string_view text);

}  // namespace files
