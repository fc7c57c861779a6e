#include "platform/files/text_file.h"

#include <algorithm>
#include <cstdint>

#include "platform/files/file.h"
#include "platform/files/utf8.h"

namespace files {

Result<std::string> read_text_file(const std::string& path) {
    auto opened = File::open_regular_for_reading(path);
    if (!opened) return opened.failure();
    File& file = opened.value().file;

    // A file that another program keeps appending to would otherwise never end.
    std::uint64_t left = opened.value().size_at_open;
    std::string text;
    char chunk[16384];
    while (left > 0) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof chunk));
        auto got = file.read(chunk, wanted);
        if (!got) return got.failure();
        if (got.value() == 0) break;  // cut shorter since the open
        text.append(chunk, got.value());
        left -= got.value();
    }
    if (!is_valid_utf8(text)) return Failure{std::string("invalid data: ") + invalid_utf8_text};
    return text;
}

}  // namespace files
