#include "platform/files/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files/io_failure.h"

namespace files {
namespace {

// The descriptor, or -1 with errno set.
int open_read_only(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

Result<File> File::open_for_reading(const std::string& path) {
    const int fd = open_read_only(path, 0);
    if (fd < 0) return io_failure(errno);
    return File(fd);
}

// Opening a FIFO, even without waiting, would release a writer blocked in its own open, and the
// close right after would break that writer's pipe: so what the path names is asked first, and
// only a regular file is opened. The open never waits all the same, and what it opened must be
// the file that was asked about: one swapped in between is a failure like any other.
Result<RegularFile> File::open_regular_for_reading(const std::string& path) {
    struct stat named;
    if (::stat(path.c_str(), &named) != 0) return io_failure(errno);
    if (!S_ISREG(named.st_mode)) return not_a_regular_file(named.st_mode);
    const int fd = open_read_only(path, O_NONBLOCK);
    if (fd < 0) return io_failure(errno);
    File file(fd);
    struct stat opened;
    if (::fstat(fd, &opened) != 0) return io_failure(errno);
    if (!S_ISREG(opened.st_mode)) return not_a_regular_file(opened.st_mode);
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        return replaced_while_opening();
    }
    return RegularFile{std::move(file), static_cast<std::uint64_t>(opened.st_size)};
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t> File::read(void* into, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, into, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return io_failure(errno);
    }
}

Result<std::int64_t> File::seek(std::int64_t offset, From from) {
    int whence = from == From::start ? SEEK_SET : from == From::current ? SEEK_CUR : SEEK_END;
    off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (position < 0) return io_failure(errno);
    return static_cast<std::int64_t>(position);
}

}  // namespace files
