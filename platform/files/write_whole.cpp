/*
 * Repeats write until the whole text is out, returning the first error number that is not EINTR.
 */
#include "platform/files/write_whole.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace files {

int write_whole(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A partial write drops only the written prefix, so the next write resumes there; an empty
        // text returns 0 at once.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace files
