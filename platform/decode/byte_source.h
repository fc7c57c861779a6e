// The decoders' view of the buffered reader: the stream of bytes that starts where the reader
// stood when the view was made, in the shape the libraries' callbacks want. The first failed
// read or seek is kept and every later operation fails too, so a decoder that met an error does
// not pick up again after it. Used on the main thread while the music is recognised and on the
// audio thread while it plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/files/buffered_reader.h"
#include "platform/result.h"

namespace decode {

class ByteSource {
  public:
    // The view starts at the reader's position; fails when that position cannot be read.
    static Result<ByteSource> at_reader_position(files::BufferedReader& reader);

    // Reads up to size bytes; 0 at the end of the stream and after a failure.
    std::size_t read(void* into, std::size_t size);
    // True when the stream holds these bytes at offset from its start; the position is left
    // after them.
    bool holds_at(std::size_t offset, const char* bytes, std::size_t size);
    // Moves the position, relative to the stream's start; none after a failure.
    std::optional<std::int64_t> seek(std::int64_t offset, files::File::From from);
    std::optional<std::int64_t> position();
    // The stream's length; the reader's position is kept.
    std::optional<std::int64_t> length();

    // The first failure met, if any.
    const std::optional<Failure>& failure() const { return failure_; }

  private:
    ByteSource(files::BufferedReader& reader, std::int64_t start)
        : reader_(&reader), start_(start) {}
    template <class T>
    std::optional<T> keep(Result<T> result);

    files::BufferedReader* reader_;
    std::int64_t start_;
    std::optional<Failure> failure_;
};

}  // namespace decode
