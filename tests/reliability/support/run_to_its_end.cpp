/*
 * Runs the demo once in a fresh working folder, under an allocation limit, and waits until it ends
 * or the deadline passes, polling an X11 session meanwhile for mapped windows. limit_allocations
 * picks the limit by build: a per-allocation cap in ASAN_OPTIONS with AddressSanitizer, prlimit's
 * address-space cap otherwise. The result holds the exit status, the time taken, both output
 * streams and whether any window that could be the demo's was mapped.
 */
#include "tests/reliability/support/run_to_its_end.h"

#include <cstdlib>
#include <thread>

#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/x11_session.h"
#include "tests/reliability/support/sanitizer_options.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"

namespace reliability {
namespace {

void limit_allocations(test_support::ChildOptions& options) {
    if (address_sanitizer) {
        options.environment.push_back(
            {"ASAN_OPTIONS", sanitizer_options_with("max_allocation_size_mb=" +
                                                    std::to_string(sanitizer_allocation_limit_mb) +
                                                    ":allocator_may_return_null=0")});
        options.program = ONDREL_RELIABILITY_DEMO;
        return;
    }
    // prlimit execs the demo in its own process, so the pid and the window's pid stay the demo's.
    options.program = test_support::find_program("prlimit");
    options.arguments = {"--as=" + std::to_string(address_space_limit_bytes), "--",
                         ONDREL_RELIABILITY_DEMO};
}

}  // namespace

EndedRun run_to_its_end(const test_support::NamedFiles& files, std::chrono::milliseconds deadline,
                        const std::vector<test_support::EnvironmentChange>& environment) {
    test_support::ScratchDirectory scratch("reliability-run");
    const auto work = test_support::make_folder_with(scratch / "work", files);

    test_support::ChildOptions options;
    options.working_directory = work;
    options.stdout_file = scratch / "stdout";
    options.stderr_file = scratch / "stderr";
    options.environment = environment;
    // ONDREL_BACKTRACE maps to nullopt, so the demo starts without it.
    options.environment.push_back({"ONDREL_BACKTRACE", std::nullopt});
    limit_allocations(options);

    // The watch on maps starts before the demo does, so a window shown for a moment is seen.
    e2e::X11Session x11;
    EndedRun ended;
    const auto start = std::chrono::steady_clock::now();
    test_support::ChildProcess demo(options);
    // Polls X11 every 2 ms so that a window mapped only briefly is still seen; the loop also stops
    // at the deadline while the demo still runs.
    while (demo.running() && std::chrono::steady_clock::now() - start < deadline) {
        x11.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ended.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    ended.status = demo.wait(std::chrono::milliseconds(0));
    x11.poll();
    for (const auto& mapped : x11.mapped_windows()) {
        // A window counts as the demo's when it has no pid, has the demo's pid, or has the demo's
        // title.
        if (!mapped.pid || *mapped.pid == demo.pid() || mapped.title == e2e::window_title) {
            ended.window_mapped = true;
        }
    }
    ended.standard_output = test_support::read_file(options.stdout_file);
    ended.standard_error = test_support::read_file(options.stderr_file);
    return ended;
}

}  // namespace reliability
