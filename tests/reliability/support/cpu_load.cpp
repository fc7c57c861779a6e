#include "tests/reliability/support/cpu_load.h"

#include <algorithm>
#include <string>
#include <thread>

namespace reliability {

CpuLoad::CpuLoad() {
    const std::string spinning = "while :; do :; done";
    // A program of its own each time: the shell's builtin would start nothing.
    const std::string starting =
        "while :; do " + test_support::find_program("true").string() + "; done";
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < processors; ++i) {
        for (const std::string* loop : {&spinning, &starting, &starting}) {
            test_support::ChildOptions options;
            options.program = test_support::find_program("nice");
            options.arguments = {"-n", "19", "sh", "-c", *loop};
            options.working_directory = scratch_.path();
            options.stdout_file = scratch_ / "stdout";
            options.stderr_file = scratch_ / "stderr";
            shells_.push_back(std::make_unique<test_support::ChildProcess>(options));
        }
    }
}

// The shells are killed and reaped by their own ends; a short program that one of them was
// running when it was killed ends by itself a moment later.
CpuLoad::~CpuLoad() = default;

}  // namespace reliability
