// A steady tone on a 192 kHz sink while every processor is busy, as when a build runs beside the
// demo: the device's buffer must hold as long at that rate as at 48 kHz, or the audio thread's
// late turns leave the sink without samples and the tone has silent gaps. The sound server is
// the test's own, so that its sink can have that rate; the demo draws its own scene, which adds
// llvmpipe's threads to the load. A recording of the sink, at the recorder's usual rate, shows
// every gap longer than a millisecond.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/reliability/support/cpu_load.h"
#include "tests/reliability/support/private_sound_server.h"
#include "tests/reliability/support/sink_recording.h"
#include "tests/support/sound_files.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

constexpr int sink_rate = 192000;
// Quiet, and far above the threshold: a tenth of it tells sound from silence.
constexpr double amplitude = 0.05;
constexpr double threshold = 0.005;
constexpr double shortest_gap_seconds = 0.001;
constexpr auto heard_for = 10s;

TEST(HighRateSink, ASteadyToneHasNoGapsWhileEveryProcessorIsBusy) {
    PrivateSoundServer server(sink_rate);
    // The demo's own kind of music: 48 kHz stereo Ogg Vorbis, far longer than the test.
    e2e::DemoRun run(
        {.files = {{"music.ogg", test_support::encode_tone({.sample_rate = 48000,
                                                            .channels = 2,
                                                            .frequency = 440.0,
                                                            .seconds = 30.0,
                                                            .amplitude = amplitude},
                                                           test_support::SoundFormat::ogg_vorbis)}},
         .environment = server.client_environment()});
    ASSERT_TRUE(run.wait_for_output(e2e::progress_lines)) << run.standard_error();
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();

    std::vector<float> heard;
    std::string parec_errors;
    {
        SinkRecording recording(PrivateSoundServer::sink, server.client_environment());
        const CpuLoad load;
        std::this_thread::sleep_for(heard_for);
        // A stream at another rate could have switched an idle sink to its own.
        EXPECT_EQ(server.sink_rate_now(), sink_rate) << "the sink ran at another rate";
        heard = recording.stop(parec_errors);
    }
    EXPECT_EQ(parec_errors, "");
    // Most of it: the recorder takes a moment to start.
    ASSERT_GT(seconds_of_sound(heard, threshold), 0.8 * heard_for.count())
        << "the tone was hardly heard";

    const std::vector<Silence> gaps = silences_inside(heard, threshold, shortest_gap_seconds);
    std::cout << "on a " << sink_rate << " Hz sink under load: " << gaps.size()
              << " gaps in the tone\n";
    std::ostringstream listed;
    for (const Silence& gap : gaps)
        listed << " " << gap.seconds * 1000 << " ms at " << gap.at << " s;";
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " silent gaps in the tone:" << listed.str();
    e2e::expect_normal_close(run);
}

}  // namespace
}  // namespace reliability
