// Whole-file text reads: the bytes exactly as stored, checked to be UTF-8.
#pragma once

#include <string>

#include "platform/result.h"

namespace files {

inline constexpr const char* invalid_utf8_text = "stream did not contain valid UTF-8";

// Reads the whole file at path, however long; the size is not asked for beforehand.
// Fails with the input/output failure, or with invalid data when the bytes are not UTF-8.
Result<std::string> read_text_file(const std::string& path);

}  // namespace files
