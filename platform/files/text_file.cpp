#include "platform/files/text_file.h"

#include "platform/files/file.h"
#include "platform/files/utf8.h"

namespace files {

Result<std::string> read_text_file(const std::string& path) {
    auto opened = File::open_for_reading(path);
    if (!opened) return opened.failure();
    File& file = opened.value();

    std::string text;
    char chunk[16384];
    for (;;) {
        auto got = file.read(chunk, sizeof chunk);
        if (!got) return got.failure();
        if (got.value() == 0) break;
        text.append(chunk, got.value());
    }
    if (!is_valid_utf8(text)) return Failure{std::string("invalid data: ") + invalid_utf8_text};
    return text;
}

}  // namespace files
