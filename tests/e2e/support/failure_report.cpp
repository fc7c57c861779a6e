#include "tests/e2e/support/failure_report.h"

#include <cctype>
#include <string_view>

namespace e2e {

std::optional<FailureReport> parse_failure_report(const std::string& text) {
    // The message may hold line feeds of its own (the capability messages do), so it runs up to
    // the hint line, which must end the text.
    const std::string tail = "\n" + std::string(stack_trace_hint) + "\n";
    constexpr std::string_view head = "thread 'main' failed at ";
    std::string_view rest = text;
    if (!rest.starts_with(head) || !rest.ends_with(tail)) return std::nullopt;
    rest.remove_prefix(head.size());
    rest.remove_suffix(tail.size());

    // "file:line: message", the file without colons or line feeds.
    size_t colon = rest.find(':');
    if (colon == 0 || colon == std::string_view::npos ||
        rest.substr(0, colon).find('\n') != std::string_view::npos) {
        return std::nullopt;
    }
    size_t digits_end = colon + 1;
    while (digits_end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits_end]))) {
        ++digits_end;
    }
    if (digits_end == colon + 1 || rest.substr(digits_end, 2) != ": ") return std::nullopt;
    return FailureReport{std::string(rest.substr(0, digits_end)),
                         std::string(rest.substr(digits_end + 2))};
}

}  // namespace e2e
