// Console: text to standard output, each piece written whole and at once, so a line is on the
// terminal before the work it announces begins.
#pragma once

#include <string_view>

#include "platform/result.h"

namespace files {

Result<Done> print(std::string_view text);

}  // namespace files
