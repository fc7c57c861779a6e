#include "platform/files/console.h"

#include <unistd.h>

#include <cerrno>

#include "platform/files/io_failure.h"

namespace files {

Result<Done> print(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return io_failure(errno);
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return Done{};
}

}  // namespace files
