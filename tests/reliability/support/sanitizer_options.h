// AddressSanitizer's settings for a demo that a reliability test starts: in a build with it, the
// demo inherits the test's settings, and a test may add its own after them.
// Depends on nothing but the environment. Test's main thread.
#pragma once

#include <string>

namespace reliability {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_sanitizer = true;
#else
inline constexpr bool address_sanitizer = false;
#endif

// ASAN_OPTIONS as the test inherited it, with the given settings after it, where they win over
// the inherited ones of the same name.
std::string sanitizer_options_with(const std::string& settings);

}  // namespace reliability
