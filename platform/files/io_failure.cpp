/*
 * Builds failure texts for file errors: io_failure_kind maps an error number to a short kind, and
 * each builder puts that kind first, so failures from system calls and from checks of a file's
 * type or identity start alike.
 */
#include "platform/files/io_failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace files {

// Any number not listed here, zero included, falls to "input/output error".
const char* io_failure_kind(int error_number) {
    switch (error_number) {
        case ENOENT:
            return "not found";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EISDIR:
            return "is a directory";
        case ENOSPC:
            return "storage full";
        case EPIPE:
            return "broken pipe";
        case EINTR:
            return "interrupted";
        case EINVAL:
            return "invalid input";
        default:
            return "input/output error";
    }
}

Failure io_failure(int error_number) {
    // Kind, the system's message and the number, in that order.
    return Failure{std::string(io_failure_kind(error_number)) + ": " + std::strerror(error_number) +
                   " (os error " + std::to_string(error_number) + ")"};
}

Failure not_a_regular_file(mode_t mode) {
    const char* found = S_ISDIR(mode)    ? "a directory"
                        : S_ISFIFO(mode) ? "a FIFO (named pipe)"
                        : S_ISCHR(mode)  ? "a character device"
                        : S_ISBLK(mode)  ? "a block device"
                        : S_ISSOCK(mode) ? "a socket"
                                         : "a special file";
    // A directory gets the kind that opening one would give, so its text reads "is a directory:
    // not a regular file but a directory"; every other type is "invalid input".
    const char* kind = io_failure_kind(S_ISDIR(mode) ? EISDIR : EINVAL);
    return Failure{std::string(kind) + ": not a regular file but " + found};
}

Failure replaced_while_opening() {
    return Failure{std::string(io_failure_kind(EINVAL)) +
                   ": the file was replaced by another while it was being opened"};
}

}  // namespace files
