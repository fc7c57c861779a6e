// Where a fatal failure was raised: the file and line of the call that raised it, for the
// failure report's first line. std::source_location says the same, but libstdc++ 12 builds it on
// a compiler built-in that clang 14 lacks; the two built-ins used here are in both compilers.
#pragma once

#include <cstdint>

namespace runtime {

class SourceLocation {
  public:
    // As a default argument, the place of the call that leaves it out.
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            std::uint_least32_t line = __builtin_LINE()) noexcept {
        return SourceLocation(file, line);
    }

    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }

  private:
    constexpr SourceLocation(const char* file, std::uint_least32_t line) noexcept
        : file_(file), line_(line) {}

    const char* file_;
    std::uint_least32_t line_;
};

}  // namespace runtime
