#include "platform/runtime/process_runtime.h"

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/files/write_whole.h"

namespace runtime {
namespace {

// Thrown only by raise_fatal and caught only by run_main: the one path by which a failure leaves
// the main routine, so that RAII releases what it holds, newest first.
struct FatalFailure {};

bool in_flight = false;

// Standard error is the last place to report to: a write that fails there is not reported.
void write_to_standard_error(std::string_view text) {
    [[maybe_unused]] const int ignored = files::write_whole(STDERR_FILENO, text);
}

std::string_view relative_to_source_root(std::string_view path) {
    constexpr std::string_view root = ONDREL_SOURCE_ROOT;
    if (path.starts_with(root)) path.remove_prefix(root.size());
    return path;
}

bool stack_trace_requested() {
    const char* value = std::getenv(stack_trace_variable);
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void write_stack_trace() {
    void* frames[64];
    int count = backtrace(frames, 64);
    write_to_standard_error("stack backtrace:\n");
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

[[noreturn]] void out_of_memory() {
    write_to_standard_error("memory allocation failed: out of memory\n");
    std::abort();
}

}  // namespace

std::string report_headline(const std::string& message, SourceLocation where) {
    std::string line = "thread 'main' failed at ";
    line += relative_to_source_root(where.file_name());
    line += ':';
    line += std::to_string(where.line());
    line += ": ";
    line += message;
    return line;
}

void raise_fatal(const std::string& message, SourceLocation where) {
    // The report goes out before anything is released, while the window still shows.
    write_to_standard_error(report_headline(message, where) + "\n");
    if (stack_trace_requested()) {
        write_stack_trace();
    } else {
        write_to_standard_error(std::string("note: run with ") + stack_trace_variable +
                                "=1 to print a stack trace\n");
    }
    in_flight = true;
    throw FatalFailure{};
}

bool failure_in_flight() { return in_flight; }

int run_main(void (*main_routine)()) {
    std::set_new_handler(out_of_memory);
    // A failed write to standard output must be the program's failure, not a silent death.
    ::signal(SIGPIPE, SIG_IGN);
    pthread_setname_np(pthread_self(), "main");
    try {
        main_routine();
    } catch (const FatalFailure&) {
        std::fflush(stdout);
        return 101;
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace runtime
