// Files: a file opened for reading by the path exactly as the program writes it (relative paths
// resolve against the working directory), either as whatever it is or only when it is a regular
// file. Reads interrupted by signals are repeated. Depends on POSIX; runs on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/result.h"

namespace files {

struct RegularFile;

class File {
  public:
    // Opens path for reading only, without locking it: others may write or delete it meanwhile.
    static Result<File> open_for_reading(const std::string& path);

    // The same, but only a regular file (or a link to one) is opened, and taken with its size:
    // a FIFO would wait for a writer, or release one that waits, and a device may never end.
    // Anything else is a failure that says what was found, and is never opened. The open never
    // waits; reads of the file then block as usual, since a regular file ignores the
    // non-blocking flag that the open sets.
    static Result<RegularFile> open_regular_for_reading(const std::string& path);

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

struct RegularFile {
    File file;
    std::uint64_t size_at_open;  // in bytes
};

}  // namespace files
