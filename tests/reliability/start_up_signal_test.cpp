// Ctrl+C (SIGINT) or SIGTERM while the start-up build of the effect program compiles: the
// demo must end by the signal within a second, even though the driver is busy compiling, and
// print nothing more. The build lasts a few milliseconds, so the test reads the demo's standard
// output through a pipe and signals the moment "-- shaders\n" arrives; Mesa's shader cache is
// switched off, or a cache hit would leave almost no build to aim at.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "tests/e2e/support/demo_run.h"
#include "tests/reliability/support/signal_case.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

constexpr const char* up_to_the_build =
    "init demo\n- audio\n- gfx\n-- display\n-- textures\n-- buffers & indices\n-- shaders\n";

class StartUpSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(StartUpSignal, EndsTheDemoWithinASecond) {
    const int signal_number = GetParam().signal_number;
    test_support::ScratchDirectory scratch("start-up-signal");
    const auto work =
        test_support::make_folder_with(scratch / "work", {{"music.ogg", e2e::quiet_music()}});
    test_support::ChildOptions options;
    options.program = ONDREL_RELIABILITY_DEMO;
    options.working_directory = work;
    options.piped_descriptors = {STDOUT_FILENO};
    options.stderr_file = scratch / "stderr";
    options.environment = {{"ONDREL_BACKTRACE", std::nullopt},
                           {"MESA_SHADER_CACHE_DISABLE", "true"}};
    test_support::ChildProcess demo(options);

    const std::string& output = demo.text_from(STDOUT_FILENO);
    demo.read_pipes(30s, [&] { return output.ends_with("-- shaders\n"); });
    ASSERT_EQ(output, up_to_the_build) << "stderr: " << test_support::read_file(scratch / "stderr");

    const auto sent = std::chrono::steady_clock::now();
    demo.signal(signal_number);
    const test_support::ExitStatus status = demo.wait(5s);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - sent);
    // Whatever the demo wrote before its end.
    demo.read_pipes(100ms);

    std::cout << GetParam().name << ": ended " << took.count() / 1000.0 << " ms after the signal\n";
    RecordProperty("microseconds_to_end", static_cast<int>(took.count()));
    EXPECT_FALSE(status.exited) << status;
    EXPECT_EQ(status.code, signal_number) << status;
    EXPECT_FALSE(status.timed_out);
    EXPECT_LT(took, 1s);
    // Nothing after the build's line: the signal came while it ran.
    EXPECT_EQ(output, up_to_the_build);
    EXPECT_EQ(test_support::read_file(scratch / "stderr"), "");
}

const SignalCase signal_cases[] = {
    {"Interrupt", SIGINT},
    {"Terminate", SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Reliability, StartUpSignal, ::testing::ValuesIn(signal_cases),
                         test_support::CaseName{});

}  // namespace
}  // namespace reliability
