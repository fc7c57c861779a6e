// Strict UTF-8 validation: rejects overlong forms, surrogates, code points past U+10FFFF and
// sequences cut off at the end.
#pragma once

#include <string_view>

namespace files {

bool is_valid_utf8(std::string_view bytes);

}  // namespace files
