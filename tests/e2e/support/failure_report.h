// Reads the failure report that the demo writes on standard error: line 1 names the thread, the
// source location and the message, line 2 is the hint on getting a stack trace. Any thread.
#pragma once

#include <optional>
#include <string>

namespace e2e {

inline constexpr const char* missing_value_text = "a required value was missing";
inline constexpr const char* failed_result_text = "a required operation failed";
inline constexpr const char* stack_trace_hint =
    "note: run with ONDREL_BACKTRACE=1 to print a stack trace";

struct FailureReport {
    std::string location;  // "file:line"
    std::string message;
};

// The report's parts when the text is exactly one failure report in its form, else none.
std::optional<FailureReport> parse_failure_report(const std::string& text);

}  // namespace e2e
