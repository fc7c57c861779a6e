// Needs a PulseAudio server whose default sink plays 48000 Hz stereo (the test script starts one
// with a null sink when none answers).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <optional>
#include <thread>

#include "named_cases.h"
#include "platform/audio/audio_engine.h"
#include "sound_fixtures.h"
#include "tests/support/scratch_directory.h"

namespace {

using namespace sound_fixtures;
using namespace std::chrono_literals;

class PlaybackQueueTest : public testing::Test {
protected:
    void SetUp() override {
        device = audio::OutputDevice::default_device();
        ASSERT_TRUE(device.has_value())
            << "no sound server answers: start PulseAudio with a null sink as the default sink "
               "(48000 Hz, 2 channels) and point PULSE_SERVER at it";
    }

    // How long until no descriptor is open on path any more, that is until the engine has
    // dropped the music; none when that takes longer than limit.
    static std::optional<std::chrono::milliseconds> closed_after(const std::string& path,
                                                                 std::chrono::seconds limit) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < start + limit) {
            if (descriptors_open_on(path) == 0) {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start);
            }
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }
    static bool closed_within(const std::string& path, std::chrono::seconds limit) {
        return closed_after(path, limit).has_value();
    }

    std::optional<audio::OutputDevice> device;
    test_support::ScratchDirectory dir{"audio"};
};

TEST_F(PlaybackQueueTest, TakesTheDefaultSinksFormat) {
    auto queue = audio::PlaybackQueue::open(*device);
    ASSERT_TRUE(queue.ok()) << queue.failure().description;
    EXPECT_EQ(queue.value().channels(), 2);
    EXPECT_EQ(queue.value().sample_rate(), 48000u);
}

struct Music {
    const char* name;
    int format;
    int channels;
    int sample_rate;
    double seconds;
    // Cuts the file to this share of its bytes, so that it ends early.
    double kept = 1.0;
};

class PlayedToItsEnd : public PlaybackQueueTest, public testing::WithParamInterface<Music> {
protected:
    void SetUp() override {
        PlaybackQueueTest::SetUp();
        if (HasFatalFailure()) return;
        // The null sink takes the first buffer of a new stream, then waits up to two seconds
        // before it takes samples in real time: a short music is played through that first.
        static bool sink_running = false;
        if (sink_running) return;
        const std::string path = (dir / "warm-up.wav").string();
        write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, tones(4800, 2, 48000));
        auto queue = audio::PlaybackQueue::open(*device);
        ASSERT_TRUE(queue.ok()) << queue.failure().description;
        auto music = open_music(path);
        ASSERT_TRUE(music.ok()) << music.failure().description;
        queue.value().append(std::move(music).value());
        ASSERT_TRUE(closed_within(path, 10s));
        sink_running = true;
    }
};

// The queue is released at once after the append, as the demo's exit does: the music goes on all
// the same, and at its end the engine drops it with its open file.
TEST_P(PlayedToItsEnd, AfterTheQueueIsReleasedTheMusicIsDroppedAtItsEnd) {
    const Music& m = GetParam();
    const std::string path = (dir / "music.ogg").string();
    const auto frames = static_cast<std::size_t>(m.seconds * m.sample_rate);
    write_sound(path, m.format, m.channels, m.sample_rate,
                tones(frames, m.channels, m.sample_rate));
    if (m.kept < 1.0) {
        auto bytes = read_bytes(path);
        bytes.resize(static_cast<std::size_t>(bytes.size() * m.kept));
        write_bytes(path, bytes);
    }
    {
        auto queue = audio::PlaybackQueue::open(*device);
        ASSERT_TRUE(queue.ok()) << queue.failure().description;
        auto music = open_music(path);
        ASSERT_TRUE(music.ok()) << music.failure().description;
        queue.value().append(std::move(music).value());
    }
    EXPECT_EQ(descriptors_open_on(path), 1) << "the music ended before it could have played";
    const auto played = closed_after(path, 10s);
    ASSERT_TRUE(played.has_value()) << "the music was not played to its end";
    if (m.kept == 1.0) {
        // The sink takes samples in real time: music converted at a wrong rate ends too early
        // or too late.
        const auto length = std::chrono::milliseconds(static_cast<int>(m.seconds * 1000));
        EXPECT_GT(*played, length * 8 / 10);
        EXPECT_LT(*played, length + 2s);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , PlayedToItsEnd,
    testing::Values(
        Music{"mono_22050_wav_converted_up", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 0.5},
        Music{"six_channel_96000_wav_converted_down", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 96000,
              0.5},
        Music{"stereo_48000_ogg_vorbis_as_it_is", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, 1.0},
        Music{"wav_cut_short", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1.0, 0.5},
        Music{"ogg_vorbis_cut_short", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 3.0, 0.5}),
    CaseName{});

// Standard error is the failure report's alone: the sound server's client library and SDL stay
// quiet through a whole playback.
TEST_F(PlaybackQueueTest, NothingOnStandardErrorWhilePlaying) {
    const std::string path = (dir / "music.ogg").string();
    write_sound(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, tones(22050, 1, 44100));
    StderrCapture capture;
    {
        auto fresh = audio::OutputDevice::default_device();
        ASSERT_TRUE(fresh.has_value());
        auto queue = audio::PlaybackQueue::open(*fresh);
        ASSERT_TRUE(queue.ok());
        auto music = open_music(path);
        ASSERT_TRUE(music.ok());
        queue.value().append(std::move(music).value());
    }
    EXPECT_TRUE(closed_within(path, 10s));
    EXPECT_EQ(capture.finish(), "");
}

TEST_F(PlaybackQueueTest, ReleasesAreNotedByTheHoldersOnly) {
    const std::string path = (dir / "music.ogg").string();
    write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, tones(800, 1, 8000));
    ReleaseTrace trace;
    {
        auto held_device = std::move(device);  // the fixture's handle, released in this block
        auto opened = audio::PlaybackQueue::open(*held_device);
        ASSERT_TRUE(opened.ok());
        audio::PlaybackQueue queue = std::move(opened).value();
        audio::PlaybackQueue moved_again = std::move(queue);
        auto music = open_music(path);
        ASSERT_TRUE(music.ok());
        moved_again.append(std::move(music).value());
        EXPECT_TRUE(trace.lines().empty());
    }
    // The appended music is the engine's: its end, whenever it comes, is no release of ours.
    EXPECT_TRUE(closed_within(path, 10s));
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{"playback queue", "output device handle"}));
}

}  // namespace
