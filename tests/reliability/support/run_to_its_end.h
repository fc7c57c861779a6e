// One run of the demo that must end by itself, soon: a fresh working directory holding the given
// files, the demo started with a limit on what it may allocate (so that an allocation sized from
// a file's header fails loudly instead of passing unnoticed), a deadline past which it is killed,
// and a watch on every window mapped meanwhile.
// Depends on the tests' child processes and e2e_support's X11 session. Test's main thread.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"

namespace reliability {

// Plain builds limit the address space to this; builds with AddressSanitizer, which reserves
// terabytes of address space for itself, limit the size of any one allocation instead.
inline constexpr long long address_space_limit_bytes = 1024LL * 1024 * 1024;
inline constexpr int sanitizer_allocation_limit_mb = 256;

struct EndedRun {
    test_support::ExitStatus status;
    std::chrono::milliseconds took{0};
    std::string standard_output;
    std::string standard_error;
    bool window_mapped = false;
};

EndedRun run_to_its_end(const test_support::NamedFiles& files, std::chrono::milliseconds deadline,
                        const std::vector<test_support::EnvironmentChange>& environment = {});

}  // namespace reliability
