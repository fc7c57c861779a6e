// Closes of the demo's window at random moments on a busy machine, as a user closes it: from the
// moment the window shows, while the start-up stages still run (the effect's build takes seconds
// under load), to some seconds into the frame loop, one run of the demo per close. Every close
// must end the demo with status 0; a close that it ignores is reported with its moment and the
// last progress line out at the time, and a second close then tells whether it still takes
// closes at all. The moments come from a seed that the test prints, for a run to be repeated.
// ONDREL_RELIABILITY_CLOSES sets the count of closes (scripts/reliability-long.sh runs 200; CI
// runs 3), ONDREL_RELIABILITY_CLOSE_SEED the seed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/reliability/support/cpu_load.h"
#include "tests/reliability/support/long_run_count.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

constexpr int ci_closes = 3;
// The latest moment of a close after the window shows.
constexpr int latest_close_ms = 4000;
// Far above the few seconds that the heaviest load here makes the end take; a close that the demo
// ignores stays ignored.
constexpr auto end_after_close = 20s;

unsigned close_seed() {
    const char* value = std::getenv("ONDREL_RELIABILITY_CLOSE_SEED");
    return value != nullptr ? static_cast<unsigned>(std::strtoul(value, nullptr, 10))
                            : std::random_device{}();
}

std::string last_line(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);  // the whole text where it holds one line
}

TEST(CloseSoak, EveryCloseAtARandomMomentUnderLoadEndsTheDemo) {
    const int closes = long_run_count("ONDREL_RELIABILITY_CLOSES", ci_closes);
    const unsigned seed = close_seed();
    std::cout << "close moments from seed " << seed << std::endl;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment_ms(0, latest_close_ms);
    CpuLoad load;
    int ignored = 0;
    for (int i = 0; i < closes; ++i) {
        e2e::DemoRun run({.files = {{"music.ogg", e2e::quiet_music()}}});
        ASSERT_TRUE(run.wait_for_window(60s)) << "no window; stderr: " << run.standard_error();
        const int after_ms = moment_ms(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
        const std::string out_at_close = run.standard_output();
        run.close_window();
        test_support::ExitStatus status = run.wait_for_exit(end_after_close);
        if (status.is(0)) continue;
        ++ignored;
        run.close_window();
        status = run.wait_for_exit(end_after_close);
        ADD_FAILURE() << "close " << i + 1 << ", " << after_ms << " ms after the window showed ("
                      << "last line out then: \"" << last_line(out_at_close) << "\"), was ignored;"
                      << " a second close " << (status.is(0) ? "ended the demo" : "was too")
                      << "; stderr: " << run.standard_error();
    }
    std::cout << "closes ignored: " << ignored << " of " << closes << std::endl;
}

}  // namespace
}  // namespace reliability
