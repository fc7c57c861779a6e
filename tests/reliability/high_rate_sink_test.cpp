// A steady tone on a 192 kHz sink while every processor is busy, as when a build runs beside the
// demo: the device's buffer must hold as long at that rate as at 48 kHz, or the audio thread's
// late turns leave the sink without samples and the tone has silent gaps. A second demo plays the
// same tone on a 48 kHz sink at the same time, under the same load, as the control. The case
// fails where the high rate ran dry at clearly more moments than the control; where other
// programs take so much of the machine that both ran dry again and again, it tells nothing and is
// skipped as inconclusive. Each sound server is the test's own, so that its sink can have its
// rate; each demo draws its own scene, which adds llvmpipe's threads to the load. A recording of
// each sink, at the recorder's usual rate, shows every gap longer than a millisecond.
// A burst of load that reaches one demo more than the other decides the case now and then, so
// only the long runs play it (scripts/reliability-long.sh); the tests that CI runs check the
// buffer's length in time at each rate instead (device_buffer_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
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

constexpr int high_rate = 192000;
constexpr int control_rate = 48000;
// Quiet, and far above the threshold: a tenth of it tells sound from silence.
constexpr double amplitude = 0.05;
constexpr double threshold = 0.005;
constexpr double shortest_gap_seconds = 0.001;
constexpr auto heard_for = 20s;
// A burst of other programs' load can reach one demo's audio thread and spare the other's: it
// leaves its gaps within a moment, so the sinks are judged by the moments at which they ran dry.
// A margin as thin as 2048 frames at 192 kHz ran dry at up to 9 moments in 20 s under this load
// where the control did at one; with the margins alike, the two differ by a moment or two.
constexpr double moment_seconds = 1.0;
constexpr std::size_t fewest_moments_of_a_thin_margin = 3;

// Whether the high rate ran dry at clearly more moments than the control: at several, and at
// least twice as many as the control's and one more.
bool thinner_margin(std::size_t high_moments, std::size_t control_moments) {
    return high_moments >= std::max(fewest_moments_of_a_thin_margin, 2 * (control_moments + 1));
}

// A demo playing the music through a sink of its own at the given rate.
struct TonePlayer {
    TonePlayer(int sink_rate, const std::string& music)
        : sink_rate(sink_rate),
          server(sink_rate),
          run({.files = {{"music.ogg", music}}, .environment = server.client_environment()}) {}

    int sink_rate;
    PrivateSoundServer server;
    e2e::DemoRun run;
};

std::vector<Silence> gaps_heard(TonePlayer& player, SinkRecording& recording) {
    std::string parec_errors;
    const std::vector<float> heard = recording.stop(parec_errors);
    EXPECT_EQ(parec_errors, "");
    // Most of it: the recorder takes a moment to start.
    EXPECT_GT(seconds_of_sound(heard, threshold), 0.8 * heard_for.count())
        << "the tone was hardly heard on the " << player.sink_rate << " Hz sink";
    // A stream at another rate could have switched an idle sink to its own.
    EXPECT_EQ(player.server.sink_rate_now(), player.sink_rate) << "the sink ran at another rate";
    return silences_inside(heard, threshold, shortest_gap_seconds);
}

// The moments at which the sink ran dry: each begins with a gap at least a moment after the last
// one began, and holds the gaps within it.
std::size_t moments_with_gaps(const std::vector<Silence>& gaps) {
    std::size_t moments = 0;
    double moment_began = 0;
    for (const Silence& gap : gaps) {
        if (moments > 0 && gap.at < moment_began + moment_seconds) continue;
        ++moments;
        moment_began = gap.at;
    }
    return moments;
}

std::string listed(const std::vector<Silence>& gaps) {
    std::ostringstream list;
    for (const Silence& gap : gaps)
        list << " " << gap.seconds * 1000 << " ms at " << gap.at << " s;";
    return list.str();
}

TEST(HighRateSink, ASteadyToneHasNoMoreGapsThanA48kHzControlUnderTheSameLoad) {
    // The demo's own kind of music: 48 kHz stereo Ogg Vorbis, far longer than the test.
    const std::string music = test_support::encode_tone({.sample_rate = 48000,
                                                         .channels = 2,
                                                         .frequency = 440.0,
                                                         .seconds = 60.0,
                                                         .amplitude = amplitude},
                                                        test_support::SoundFormat::ogg_vorbis);
    TonePlayer high(high_rate, music);
    TonePlayer control(control_rate, music);
    for (TonePlayer* player : {&high, &control}) {
        ASSERT_TRUE(player->run.wait_for_output(e2e::progress_lines))
            << player->run.standard_error();
        ASSERT_TRUE(player->run.wait_for_window()) << player->run.standard_error();
    }

    std::vector<Silence> high_gaps, control_gaps;
    {
        SinkRecording high_recording(PrivateSoundServer::sink, high.server.client_environment());
        SinkRecording control_recording(PrivateSoundServer::sink,
                                        control.server.client_environment());
        const CpuLoad load;
        std::this_thread::sleep_for(heard_for);
        high_gaps = gaps_heard(high, high_recording);
        control_gaps = gaps_heard(control, control_recording);
    }
    std::cout << "under load: " << high_gaps.size() << " gaps at " << moments_with_gaps(high_gaps)
              << " moments on the " << high_rate << " Hz sink, " << control_gaps.size() << " at "
              << moments_with_gaps(control_gaps) << " on the " << control_rate << " Hz control\n";
    for (TonePlayer* player : {&high, &control}) e2e::expect_normal_close(player->run);

    const std::size_t high_moments = moments_with_gaps(high_gaps);
    const std::size_t control_moments = moments_with_gaps(control_gaps);
    EXPECT_FALSE(thinner_margin(high_moments, control_moments))
        << "the " << high_rate << " Hz sink ran dry at " << high_moments << " moments where the "
        << control_rate << " Hz control did at " << control_moments << ":" << listed(high_gaps)
        << "\ncontrol:" << listed(control_gaps);
    if (high_moments >= fewest_moments_of_a_thin_margin && !HasFailure()) {
        GTEST_SKIP() << "inconclusive: under the same load the " << control_rate
                     << " Hz control ran dry at " << control_moments << " moments and the "
                     << high_rate << " Hz sink at " << high_moments;
    }
}

}  // namespace
}  // namespace reliability
