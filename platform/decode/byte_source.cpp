/*
 * Wraps a buffered reader as a stream whose offsets count from where the reader stood at creation:
 * seek and position shift by start_, and each reader result passes through keep, which records a
 * failure so that read, seek and position give nothing afterwards. holds_at and length are built
 * on those three, so they stop too once a failure is kept.
 */
#include "platform/decode/byte_source.h"

#include <cstring>
#include <limits>
#include <utility>

namespace decode {

Result<ByteSource> ByteSource::at_reader_position(files::BufferedReader& reader) {
    auto start = reader.position();
    if (!start) return start.failure();
    return ByteSource(reader, start.value());
}

// Unwraps a reader result, storing its failure; callers check failure_ before calling the reader,
// so after the first failure no later one reaches this.
template <class T>
std::optional<T> ByteSource::keep(Result<T> result) {
    if (result) return std::move(result).value();
    failure_ = result.failure();
    return std::nullopt;
}

std::size_t ByteSource::read(void* into, std::size_t size) {
    if (failure_) return 0;
    return keep(reader_->read(into, size)).value_or(0);
}

bool ByteSource::holds_at(std::size_t offset, const char* bytes, std::size_t size) {
    if (!seek(static_cast<std::int64_t>(offset), files::File::From::start)) return false;
    // The compared bytes are copied into this 16-byte buffer, so a size above 16 is answered
    // false.
    char found[16];
    if (size > sizeof found) return false;
    std::size_t got = 0;
    while (got < size) {
        // read may give fewer bytes than asked, so it loops; 0 means the end of the stream or a
        // kept failure.
        const std::size_t n = read(found + got, size - got);
        if (n == 0) return false;
        got += n;
    }
    return std::memcmp(found, bytes, size) == 0;
}

std::optional<std::int64_t> ByteSource::seek(std::int64_t offset, files::File::From from) {
    if (failure_) return std::nullopt;
    // The stream ends where the file ends, so an end-relative seek goes to the reader unchanged
    // and only its result is shifted back by start_.
    if (from == files::File::From::end) {
        auto moved = keep(reader_->seek(offset, from));
        if (!moved) return std::nullopt;
        return *moved - start_;
    }
    std::int64_t base = start_;
    // With start_ 100 and the reader at 150, a current-relative offset of -60 would land at 90;
    // start_ - base is -50, so it is refused.
    if (from == files::File::From::current) {
        auto here = keep(reader_->position());
        if (!here) return std::nullopt;
        base = *here;
    }
    // A request before the stream's start is the parser's mistake, not the file's: it is
    // refused without ending the stream.
    if (offset < start_ - base) return std::nullopt;
    // Keeps base + offset from overflowing int64.
    if (offset > std::numeric_limits<std::int64_t>::max() - base) return std::nullopt;
    auto moved = keep(reader_->seek(base + offset, files::File::From::start));
    if (!moved) return std::nullopt;
    return *moved - start_;
}

std::optional<std::int64_t> ByteSource::position() {
    if (failure_) return std::nullopt;
    auto here = keep(reader_->position());
    if (!here) return std::nullopt;
    return *here - start_;
}

std::optional<std::int64_t> ByteSource::length() {
    auto here = position();
    if (!here) return std::nullopt;
    auto end = seek(0, files::File::From::end);
    // Returns to the earlier position so that a caller's reads go on from there; if either seek
    // fails, no length is given.
    if (!end || !seek(*here, files::File::From::start)) return std::nullopt;
    return *end;
}

}  // namespace decode
