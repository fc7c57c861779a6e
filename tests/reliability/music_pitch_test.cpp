// Music far from the sink's own format reaches it at its own pitch and for its own length: WAVs
// whose rates lie further below the sink's 48 kHz than one step of the converter reaches, and a
// chained Ogg Vorbis file whose second link has another rate and channel count. A recording of
// the sink shows how long the music sounds, and the pitch of each of its parts; played at a
// wrong speed, a part would sound at another pitch, and for longer or shorter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/effect_texts.h"
#include "tests/e2e/support/tone_analysis.h"
#include "tests/reliability/support/music_files.h"
#include "tests/reliability/support/sink_recording.h"
#include "tests/support/case_name.h"
#include "tests/support/sound_files.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

// Quiet: its level is some 0.035, and a tenth of that tells sound from silence.
constexpr double amplitude = 0.05;
constexpr double threshold = 0.0035;

struct Part {
    double hz;
    double seconds;
};

struct PitchCase {
    const char* name;
    std::string (*music)();
    std::vector<Part> parts;  // in the order they play
};

void PrintTo(const PitchCase& c, std::ostream* out) { *out << c.name; }

std::string mono_wav(int sample_rate, double hz, double seconds) {
    return test_support::encode_tone({.sample_rate = sample_rate,
                                      .channels = 1,
                                      .frequency = hz,
                                      .seconds = seconds,
                                      .amplitude = amplitude},
                                     test_support::SoundFormat::wav);
}

const PitchCase pitch_cases[] = {
    {"A100HzWavThreeStepsBelowTheSink", [] { return mono_wav(100, 25.0, 2.5); }, {{25.0, 2.5}}},
    {"A187HzWavJustBeyondOneStepBelowTheSink",
     [] { return mono_wav(187, 40.0, 2.5); },
     {{40.0, 2.5}}},
    {"AChainOf44100HzStereoThen22050HzMono",
     [] {
         return chained_ogg(
             {{.sample_rate = 44100, .channels = 2, .seconds = 1.5, .frequency = 440},
              {.sample_rate = 22050, .channels = 1, .seconds = 1.5, .frequency = 660}});
     },
     {{440.0, 1.5}, {660.0, 1.5}}},
};

class MusicAtItsPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(MusicAtItsPitch, TheSinkHearsEachPartAtItsPitchForItsLength) {
    const PitchCase& c = GetParam();
    const char* sink = std::getenv("ONDREL_TEST_SINK");
    ASSERT_NE(sink, nullptr) << "run under scripts/with-test-services.sh, which names the sink";
    double total = 0;
    for (const Part& part : c.parts) total += part.seconds;

    SinkRecording recording(sink);
    // A flat effect keeps the renderer from taking every processor while the sound plays.
    e2e::DemoRun run({.files = {{"music.ogg", c.music()},
                                {e2e::vertex_file, e2e::vertex_text()},
                                {e2e::fragment_file, e2e::flat_fragment_text(e2e::colour_a)}}});
    ASSERT_TRUE(run.wait_for_output(e2e::progress_lines)) << run.standard_error();
    const auto music_started = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();
    // Past the end, with time for the audio thread's buffering and for the null sink, which
    // takes a new stream's first buffer and then may wait up to two seconds before it takes
    // samples in real time: a recording stopped sooner cuts off the music's last part.
    std::this_thread::sleep_until(music_started + std::chrono::duration<double>(total) + 3.5s);

    std::string parec_errors;
    const std::vector<float> heard = sounding_blocks(recording.stop(parec_errors), threshold);
    EXPECT_EQ(parec_errors, "");
    const double seconds = static_cast<double>(heard.size()) / recording_rate;
    std::cout << c.name << ": " << total << " s of music, " << seconds << " s of it heard\n";
    EXPECT_NEAR(seconds, total, 0.25) << "the music played for another length than its own";

    // The middle of each part: the parts follow each other in the order and shares they have.
    double start = 0;
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
        const Part& part = c.parts[i];
        const auto from = static_cast<long>((start + 0.2 * part.seconds) / total * heard.size());
        const auto to = static_cast<long>((start + 0.8 * part.seconds) / total * heard.size());
        start += part.seconds;
        const std::vector<float> middle(heard.begin() + from, heard.begin() + to);
        EXPECT_NEAR(e2e::tone_frequency(middle, recording_rate), part.hz, part.hz / 100)
            << "part " << i << " at another pitch than its own";
    }
    e2e::expect_normal_close(run);
}

INSTANTIATE_TEST_SUITE_P(Reliability, MusicAtItsPitch, ::testing::ValuesIn(pitch_cases),
                         test_support::CaseName{});

}  // namespace
}  // namespace reliability
