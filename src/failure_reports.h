// The host's one way of failing: every required step's message, in one place, and the calls by
// which a required step ends the program. Each raises the fatal failure (its report is written at
// once, then the main routine's objects are released newest first and the process ends with 101).
#pragma once

#include <string>

#include "platform/result.h"
#include "platform/runtime/source_location.h"

namespace host {

namespace step_message {
inline constexpr const char* display = "failed to build vitrel window";
inline constexpr const char* positions = "building positions";
inline constexpr const char* indices = "building indices";
inline constexpr const char* program = "building program";
inline constexpr const char* draw = "target.draw";
inline constexpr const char* finish = "target.finish";
inline constexpr const char* print = "failed printing to stdout";
}  // namespace step_message

// The step message, ": " and the failure's own description.
std::string step_failure_message(const char* step_message, const Failure& failure);

[[noreturn]] void report_step_failure(
    const char* step_message, const Failure& failure,
    runtime::SourceLocation where = runtime::SourceLocation::current());

// A required step without a message of its own returned a failure.
[[noreturn]] void report_failed_result(
    const Failure& failure, runtime::SourceLocation where = runtime::SourceLocation::current());

// A value that had to be present was absent.
[[noreturn]] void report_missing_value(
    runtime::SourceLocation where = runtime::SourceLocation::current());

// The start-up build of the effect program failed.
[[noreturn]] void report_program_build_failure(
    const Failure& failure, runtime::SourceLocation where = runtime::SourceLocation::current());

}  // namespace host
