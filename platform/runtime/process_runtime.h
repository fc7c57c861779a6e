// Process runtime: runs the main routine on the thread named "main", turns a fatal failure into
// the failure report on standard error and exit status 101, and a normal return into status 0.
// Running out of memory aborts at once with one line on standard error.
// Main thread only.
#pragma once

#include <string>

#include "platform/runtime/source_location.h"

namespace runtime {

// The two generic texts, for required steps that have no message of their own.
inline constexpr const char* missing_value_text = "a required value was missing";
inline constexpr const char* failed_result_text = "a required operation failed";

// The environment variable that switches the stack trace on in the failure report. Only the
// runtime reads it; the program's own code reads no environment.
inline constexpr const char* stack_trace_variable = "ONDREL_BACKTRACE";

// Writes the failure report at once, then carries the failure out of the main routine, whose
// objects are released on the way. Never returns.
[[noreturn]] void raise_fatal(const std::string& message,
                              SourceLocation where = SourceLocation::current());

// True while a fatal failure is on its way out of the main routine.
bool failure_in_flight();

// Calls main_routine once and returns the process's exit status: 0 after a normal return,
// 101 after a fatal failure.
int run_main(void (*main_routine)());

// The report's first line for a message raised at a place, without its line feed.
std::string report_headline(const std::string& message, SourceLocation where);

}  // namespace runtime
