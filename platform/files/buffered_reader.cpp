/*
 * Serves reads from an 8192-byte buffer that refill() loads from the File, while file_offset_
 * follows the file's own position, so the reader's position is always file_offset_ minus the bytes
 * still unread in the buffer. Reads of at least a full buffer's worth with nothing buffered go
 * straight to the file. Seeks that land inside the loaded bytes only move begin_; any other seek
 * drops the buffer and moves the file. Both read paths add what they take to fetched_.
 */
#include "platform/files/buffered_reader.h"

#include <cstring>
#include <utility>

namespace files {

BufferedReader::BufferedReader(File file)
    : file_(std::move(file)), buffer_(new unsigned char[capacity]) {}

// Only called with the buffer used up; a read of 0 bytes leaves end_ at 0, which read() takes as
// end of file, and a failure leaves the buffer as it was.
Result<Done> BufferedReader::refill() {
    auto got = file_.read(buffer_.get(), capacity);
    if (!got) return got.failure();
    begin_ = 0;
    end_ = got.value();
    file_offset_ += static_cast<std::int64_t>(end_);
    fetched_ += end_;
    return Done{};
}

Result<std::size_t> BufferedReader::read(void* into, std::size_t size) {
    auto* out = static_cast<unsigned char*>(into);
    std::size_t done = 0;
    while (done < size) {
        if (begin_ == end_) {
            // A large read with an empty buffer goes straight to the file.
            if (size - done >= capacity) {
                // The buffer holds nothing of the file's new position any more.
                begin_ = end_ = 0;
                // The file may give fewer bytes than asked; the loop then comes back here or, once
                // under capacity, refills: for size 10000 a direct read of 9000 leaves 1000, which
                // goes through a refill.
                auto got = file_.read(out + done, size - done);
                // Bytes already copied win over a failure: the caller gets the short count rather
                // than the error.
                if (!got) return done > 0 ? Result<std::size_t>(done) : got.failure();
                if (got.value() == 0) break;
                file_offset_ += static_cast<std::int64_t>(got.value());
                fetched_ += got.value();
                done += got.value();
                continue;
            }
            auto filled = refill();
            if (!filled) return done > 0 ? Result<std::size_t>(done) : filled.failure();
            if (end_ == 0) break;
        }
        // Bounded both by what is still wanted and by what the buffer holds.
        std::size_t take = std::min(size - done, end_ - begin_);
        std::memcpy(out + done, buffer_.get() + begin_, take);
        begin_ += take;
        done += take;
    }
    return done;
}

Result<std::int64_t> BufferedReader::position() {
    // After a refill of 8192 bytes at the file's start with 100 taken: 8192 - (8192 - 100) = 100.
    return file_offset_ - static_cast<std::int64_t>(end_ - begin_);
}

Result<std::int64_t> BufferedReader::seek(std::int64_t offset, File::From from) {
    const std::int64_t here = file_offset_ - static_cast<std::int64_t>(end_ - begin_);
    std::int64_t target = 0;
    if (from == File::From::start) {
        target = offset;
    } else if (from == File::From::current) {
        target = here + offset;
    } else {
        // The file's size is not known here, so an end-relative target cannot be tested against
        // the buffer; it always goes to the file.
        auto moved = file_.seek(offset, File::From::end);
        if (!moved) return moved.failure();
        begin_ = end_ = 0;
        file_offset_ = moved.value();
        return file_offset_;
    }
    // A seek that stays inside the buffered bytes keeps them.
    const std::int64_t buffer_start = file_offset_ - static_cast<std::int64_t>(end_);
    if (target >= buffer_start && target <= file_offset_) {
        begin_ = static_cast<std::size_t>(target - buffer_start);
        return target;
    }
    if (target < 0) return Failure{"invalid input: seek before the start of the file"};
    auto moved = file_.seek(target, File::From::start);
    if (!moved) return moved.failure();
    begin_ = end_ = 0;
    // The position the system reports, which the next refill or direct read counts on from.
    file_offset_ = moved.value();
    return file_offset_;
}

}  // namespace files
