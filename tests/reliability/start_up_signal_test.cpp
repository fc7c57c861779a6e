// Ctrl+C (SIGINT) or SIGTERM while the start-up build of the effect program compiles: the
// demo must end by the signal within a second, even though the driver is busy compiling, and
// print nothing more. The build lasts a few milliseconds, so the test reads the demo's standard
// output through a pipe and signals the moment "-- shaders\n" arrives; Mesa's shader cache is
// switched off, or a cache hit would leave almost no build to aim at.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "tests/e2e/support/child_process.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/support/scratch_directory.h"
#include "tests/reliability/support/signal_case.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

constexpr const char* up_to_the_build =
    "init demo\n- audio\n- gfx\n-- display\n-- textures\n-- buffers & indices\n-- shaders\n";

// Reads what arrives within the timeout; false at the end of the stream or when nothing came.
bool read_more(int fd, std::string& into, std::chrono::milliseconds timeout) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
}

class StartUpSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(StartUpSignal, EndsTheDemoWithinASecond) {
    const int signal_number = GetParam().signal_number;
    test_support::ScratchDirectory scratch("start-up-signal");
    const auto work = scratch / "work";
    std::filesystem::create_directory(work);
    e2e::write_file(work / "music.ogg", e2e::quiet_music());
    const auto pipe_path = scratch / "stdout";
    ASSERT_EQ(::mkfifo(pipe_path.c_str(), 0600), 0);
    // Open for reading first, without waiting, so that the child's side opens at once.
    const int out = ::open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(out, 0);

    e2e::ChildOptions options;
    options.program = ONDREL_RELIABILITY_DEMO;
    options.working_directory = work;
    options.stdout_file = pipe_path;
    options.stderr_file = scratch / "stderr";
    options.environment = {{"ONDREL_BACKTRACE", std::nullopt},
                           {"MESA_SHADER_CACHE_DISABLE", "true"}};
    e2e::ChildProcess demo(options);

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!output.ends_with("-- shaders\n") && std::chrono::steady_clock::now() < deadline) {
        if (!read_more(out, output, 100ms) && !demo.running()) break;
    }
    ASSERT_EQ(output, up_to_the_build) << "stderr: " << e2e::read_file(scratch / "stderr");

    const auto sent = std::chrono::steady_clock::now();
    demo.signal(signal_number);
    const e2e::ExitStatus status = demo.wait(5s);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - sent);
    while (read_more(out, output, 0ms)) {
    }
    ::close(out);

    std::cout << GetParam().name << ": ended " << took.count() / 1000.0 << " ms after the signal\n";
    RecordProperty("microseconds_to_end", static_cast<int>(took.count()));
    EXPECT_FALSE(status.exited) << status;
    EXPECT_EQ(status.code, signal_number) << status;
    EXPECT_FALSE(status.timed_out);
    EXPECT_LT(took, 1s);
    // Nothing after the build's line: the signal came while it ran.
    EXPECT_EQ(output, up_to_the_build);
    EXPECT_EQ(e2e::read_file(scratch / "stderr"), "");
}

const SignalCase signal_cases[] = {
    {"Interrupt", SIGINT},
    {"Terminate", SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Reliability, StartUpSignal, ::testing::ValuesIn(signal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
