/*
 * Turns a failure into one fatal report: the step's message and the failure's description are
 * joined, then handed to the runtime with the caller's source location.
 */
#include "src/failure_reports.h"

#include "platform/runtime/process_runtime.h"

namespace host {

std::string step_failure_message(const char* step_message, const Failure& failure) {
    // For example, step_message::program and a description "x" give "building program: x".
    return std::string(step_message) + ": " + failure.description;
}

void report_step_failure(const char* step_message, const Failure& failure,
                         runtime::SourceLocation where) {
    runtime::raise_fatal(step_failure_message(step_message, failure), where);
}

void report_failed_result(const Failure& failure, runtime::SourceLocation where) {
    report_step_failure(runtime::failed_result_text, failure, where);
}

void report_missing_value(runtime::SourceLocation where) {
    runtime::raise_fatal(runtime::missing_value_text, where);
}

void report_program_build_failure(const Failure& failure, runtime::SourceLocation where) {
    report_step_failure(step_message::program, failure, where);
}

}  // namespace host
