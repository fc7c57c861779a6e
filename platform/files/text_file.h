// Whole-file text reads: the bytes exactly as stored, checked to be UTF-8.
#pragma once

#include <string>

#include "platform/result.h"

namespace files {

inline constexpr const char* invalid_utf8_text = "stream did not contain valid UTF-8";

// Reads the regular file at path whole, as long as it was when opened; bytes that another program
// adds meanwhile are left for the next read. Never waits on the open and never reads without end:
// a FIFO, a device or a directory is an input/output failure that says which it is, like a path
// that does not open. Fails with invalid data when the bytes are not UTF-8.
Result<std::string> read_text_file(const std::string& path);

}  // namespace files
