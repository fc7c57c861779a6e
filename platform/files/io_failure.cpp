#include "platform/files/io_failure.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace files {

const char* io_failure_kind(int error_number) {
    switch (error_number) {
        case ENOENT: return "not found";
        case EACCES:
        case EPERM: return "permission denied";
        case EISDIR: return "is a directory";
        case ENOSPC: return "storage full";
        case EPIPE: return "broken pipe";
        case EINTR: return "interrupted";
        case EINVAL: return "invalid input";
        default: return "input/output error";
    }
}

Failure io_failure(int error_number) {
    return Failure{std::string(io_failure_kind(error_number)) + ": " + std::strerror(error_number) +
                   " (os error " + std::to_string(error_number) + ")"};
}

}  // namespace files
