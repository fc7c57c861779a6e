// Fuzzes the strict UTF-8 check against a decoder written the plain way: take the sequence's
// length from its first byte, gather the code point, then reject overlong forms, surrogates and
// what lies past U+10FFFF.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files/utf8.h"

namespace {

bool plain_utf8_decoder_accepts(const std::uint8_t* s, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t lead = s[i];
        std::size_t length;
        std::uint32_t code_point;
        std::uint32_t smallest;
        if ((lead & 0x80) == 0) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code_point = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code_point = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code_point = lead & 0x07, smallest = 0x10000;
        } else {
            return false;
        }
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            code_point = (code_point << 6) | (s[i + k] & 0x3F);
        }
        if (code_point < smallest) return false;
        if (code_point >= 0xD800 && code_point <= 0xDFFF) return false;
        if (code_point > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (files::is_valid_utf8(bytes) != plain_utf8_decoder_accepts(data, size)) __builtin_trap();
    return 0;
}
