// The music reaches the sound server: a recording of the sink's monitor while the demo plays a
// mono 22050 Hz tone holds that tone at its own pitch, converted to the sink's rate.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <thread>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/effect_texts.h"
#include "tests/e2e/support/tone_analysis.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/sound_files.h"

namespace e2e {
namespace {

constexpr int record_rate = 48000;
constexpr int record_channels = 2;

// Records the sink's monitor until it has given the duration's worth of raw signed 16-bit
// stereo frames, or the time runs out. The monitor gives nothing while nothing plays.
std::string record_sink(const std::string& sink, const std::filesystem::path& directory,
                        std::chrono::milliseconds duration) {
    test_support::ChildOptions options;
    options.program = test_support::find_program("parec");
    options.arguments = {"--device=" + sink + ".monitor", "--rate=" + std::to_string(record_rate),
                         "--channels=" + std::to_string(record_channels), "--format=s16le",
                         // Small fragments, or the server may hold back the whole recording.
                         "--raw", "--latency-msec=20"};
    options.working_directory = directory;
    options.stdout_file = directory / "recording.raw";
    options.stderr_file = directory / "parec.err";
    const auto wanted =
        static_cast<std::uintmax_t>(duration.count()) * record_rate / 1000 * record_channels * 2;
    {
        test_support::ChildProcess parec(options);
        auto deadline = std::chrono::steady_clock::now() + duration + 8s;
        while (std::chrono::steady_clock::now() < deadline && parec.running()) {
            std::error_code ignored;
            if (std::filesystem::file_size(options.stdout_file, ignored) >= wanted) break;
            std::this_thread::sleep_for(20ms);
        }
        parec.signal(SIGINT);
        parec.wait(5s);
    }
    std::string errors = test_support::read_file(directory / "parec.err");
    if (!errors.empty()) ADD_FAILURE() << "parec: " << errors;
    return test_support::read_file(directory / "recording.raw");
}

TEST(Sound, AMono22050HzToneArrivesAtTheSinkAtItsOwnPitch) {
    const char* sink = std::getenv("ONDREL_TEST_SINK");
    ASSERT_NE(sink, nullptr) << "ONDREL_TEST_SINK is unset: run the tests under "
                                "scripts/with-test-services.sh";
    const double pitch = 1000.0;
    // A flat effect keeps the renderer from taking every processor while the sound plays.
    DemoRun run({.files = {{"music.ogg", test_support::encode_tone({.sample_rate = 22050,
                                                                    .channels = 1,
                                                                    .frequency = pitch,
                                                                    .seconds = 10.0,
                                                                    .amplitude = 0.5},
                                                                   test_support::SoundFormat::wav)},
                           {vertex_file, vertex_text()},
                           {fragment_file, flat_fragment_text(colour_a)}}});
    ASSERT_TRUE(run.wait_for_output(progress_lines)) << run.standard_error();

    const test_support::ScratchDirectory scratch("e2e-sound");
    std::string raw = record_sink(sink, scratch.path(), 1700ms);

    ASSERT_TRUE(run.wait_for_window());
    expect_normal_close(run);

    // The recording's first moments may hold the sound's start.
    const size_t skip_frames = record_rate / 5;
    for (int channel = 0; channel < record_channels; ++channel) {
        std::vector<float> samples = channel_of_s16le(raw, record_channels, channel);
        ASSERT_GT(samples.size(), skip_frames + record_rate / 2)
            << "the recording holds only " << samples.size() << " frames";
        samples.erase(samples.begin(), samples.begin() + skip_frames);

        EXPECT_GT(root_mean_square(samples), 0.05) << "channel " << channel << " is silent";
        // Played at the sink's rate without conversion it would sound at 48000/22050 times it.
        EXPECT_NEAR(tone_frequency(samples, record_rate), pitch, pitch * 0.01)
            << "channel " << channel;

        // Silence in the middle would be a gap in playback.
        const size_t block = record_rate / 10;
        int silent_blocks = 0, blocks = 0;
        for (size_t at = 0; at + block <= samples.size(); at += block, ++blocks) {
            std::vector<float> part(samples.begin() + at, samples.begin() + at + block);
            if (root_mean_square(part) < 0.05) ++silent_blocks;
        }
        EXPECT_LE(silent_blocks, blocks / 10) << "channel " << channel << ": " << silent_blocks
                                              << " of " << blocks << " blocks are silent";
    }
}

}  // namespace
}  // namespace e2e
