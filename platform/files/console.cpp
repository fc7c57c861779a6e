/*
 * Writes text whole to standard output and turns a nonzero error number into an io_failure.
 */
#include "platform/files/console.h"

#include <unistd.h>

#include "platform/files/io_failure.h"
#include "platform/files/write_whole.h"

namespace files {

Result<Done> print(std::string_view text) {
    if (const int error_number = write_whole(STDOUT_FILENO, text); error_number != 0) {
        return io_failure(error_number);
    }
    return Done{};
}

}  // namespace files
