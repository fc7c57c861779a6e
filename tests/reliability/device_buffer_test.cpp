// The demo's stream on a sink of each common rate, as the sound server took it: the buffer that
// it asked for, and the stream's whole latency, must last at least as long as 2048 frames at
// 48 kHz, or a high-rate sink runs dry on a busy machine where a 48 kHz one rides the moment out
// (scripts/reliability-long.sh plays the two side by side under load). The server notes both when
// the stream connects, from the request alone, so no load on the machine changes them. Each sink
// is on a sound server of the test's own, so that it has its rate.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/reliability/support/private_sound_server.h"
#include "tests/support/case_name.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

// The margin of a 48 kHz sink, 42.67 ms: less rode out too few of a busy machine's moments.
constexpr double margin_ms = 2048 * 1000.0 / 48000;
// The server writes its milliseconds with two decimals.
constexpr double logged_to_ms = 0.005;

// What the server notes of a new stream: the buffer's length asked for, and its latency in all.
constexpr const char* requested_buffer = "Requested tlength=";
constexpr const char* stream_latency = "Final latency ";

struct SinkCase {
    const char* name;
    int rate;
};

void PrintTo(const SinkCase& c, std::ostream* out) { *out << c.name; }

const SinkCase sink_cases[] = {
    {"A44100HzSink", 44100},
    {"A48000HzSink", 48000},
    {"A96000HzSink", 96000},
    {"A192000HzSink", 192000},
};

// The milliseconds that follow the mark in the server's log, where it noted them.
std::optional<double> logged_ms(const std::string& log, const std::string& mark) {
    const std::size_t at = log.find(mark);
    if (at == std::string::npos) return std::nullopt;
    return std::strtod(log.c_str() + at + mark.size(), nullptr);
}

class DeviceBuffer : public ::testing::TestWithParam<SinkCase> {};

TEST_P(DeviceBuffer, LastsAsLongAtTheSinksRateAsAt48kHz) {
    const SinkCase& c = GetParam();
    PrivateSoundServer server(c.rate);
    e2e::DemoRun run(
        {.files = {{"music.ogg", e2e::quiet_music()}}, .environment = server.client_environment()});
    ASSERT_TRUE(run.wait_for_output(e2e::progress_lines)) << run.standard_error();
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();

    // The device opened before "- gfx"; the server's note may still be on its way to the file.
    std::string log = server.log();
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         !logged_ms(log, stream_latency) && std::chrono::steady_clock::now() < deadline;
         log = server.log()) {
        std::this_thread::sleep_for(50ms);
    }
    const std::optional<double> buffer = logged_ms(log, requested_buffer);
    const std::optional<double> latency = logged_ms(log, stream_latency);
    ASSERT_TRUE(buffer && latency) << "the server noted no stream:\n" << log;
    EXPECT_EQ(server.sink_rate_now(), c.rate) << "the sink ran at another rate";
    std::ostringstream figures;
    figures << std::fixed << std::setprecision(2) << "at " << c.rate << " Hz the device's buffer "
            << "lasts " << *buffer << " ms and the stream's latency is " << *latency << " ms";
    std::cout << figures.str() << "\n";

    EXPECT_GE(*buffer, margin_ms - logged_to_ms) << figures.str();
    EXPECT_GE(*latency, margin_ms - logged_to_ms) << figures.str();
    // Sized up to a power of two of frames, never beyond twice the margin: the music still
    // starts at once after the append.
    EXPECT_LE(*latency, 2 * margin_ms + logged_to_ms) << figures.str();
    e2e::expect_normal_close(run);
}

INSTANTIATE_TEST_SUITE_P(Reliability, DeviceBuffer, ::testing::ValuesIn(sink_cases),
                         test_support::CaseName{});

}  // namespace
}  // namespace reliability
