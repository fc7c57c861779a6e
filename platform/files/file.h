// Files: a file opened for reading by the path exactly as the program writes it (relative paths
// resolve against the working directory). Reads interrupted by signals are repeated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/result.h"

namespace files {

class File {
public:
    // Opens path for reading only, without locking it: others may write or delete it meanwhile.
    static Result<File> open_for_reading(const std::string& path);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Reads up to size bytes; 0 means end of file.
    Result<std::size_t> read(void* into, std::size_t size);

    enum class From { start, current, end };
    // Moves the read position; yields the new position from the start.
    Result<std::int64_t> seek(std::int64_t offset, From from);

private:
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace files
