// Buffered reader: a seekable reader in front of a file with a fixed 8192-byte buffer, which
// starts empty. The music decoders read "music.ogg" through it, on the audio thread once the
// music plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/files/file.h"
#include "platform/result.h"

namespace files {

class BufferedReader {
  public:
    static constexpr std::size_t capacity = 8192;

    explicit BufferedReader(File file);

    // Reads up to size bytes; 0 means end of file.
    Result<std::size_t> read(void* into, std::size_t size);
    // Moves the read position; yields the new position from the start.
    Result<std::int64_t> seek(std::int64_t offset, File::From from);
    Result<std::int64_t> position();
    // Bytes taken from the file so far, for measuring how much of it a start-up reads.
    std::uint64_t bytes_fetched() const { return fetched_; }

  private:
    Result<Done> refill();

    File file_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t begin_ = 0;         // next unread byte in buffer_
    std::size_t end_ = 0;           // one past the last valid byte in buffer_
    std::int64_t file_offset_ = 0;  // the file's position, which is that of buffer_[end_]
    std::uint64_t fetched_ = 0;
};

}  // namespace files
