/*
 * Appends the given settings after any inherited ASAN_OPTIONS with a colon; with none inherited,
 * gives the settings alone.
 */
#include "tests/reliability/support/sanitizer_options.h"

#include <cstdlib>

namespace reliability {

std::string sanitizer_options_with(const std::string& settings) {
    const char* inherited = std::getenv("ASAN_OPTIONS");
    return inherited != nullptr ? std::string(inherited) + ":" + settings : settings;
}

}  // namespace reliability
