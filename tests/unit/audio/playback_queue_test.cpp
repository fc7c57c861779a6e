// Needs a PulseAudio server whose default sink plays 48000 Hz stereo (the test script starts one
// with a null sink when none answers).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_engine.h"
#include "platform/audio/converted_music.h"
#include "src/held.h"
#include "tests/e2e/support/tone_analysis.h"
#include "tests/support/case_name.h"
#include "tests/support/file_contents.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/sound_files.h"
#include "tests/unit/support/sound_fixtures.h"

namespace {

using namespace sound_fixtures;
using test_support::CaseName;
using test_support::write_sound;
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
        auto bytes = test_support::read_file(path);
        bytes.resize(static_cast<std::size_t>(bytes.size() * m.kept));
        test_support::write_file(path, bytes);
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

// One part of the music: a tone of its own format, a link of its own where there are several.
struct TonePart {
    int sample_rate;
    int channels;
    double hz;
    double seconds;
};

// The part's tone at half of full scale, starting at the phase given.
std::string tone_of(const TonePart& part, test_support::SoundFormat format, double phase = 0) {
    return test_support::encode_tone({.sample_rate = part.sample_rate,
                                      .channels = part.channels,
                                      .frequency = part.hz,
                                      .seconds = part.seconds,
                                      .amplitude = 0.5,
                                      .phase = phase},
                                     format);
}

// One turn of the mixer: its device buffer at 48 kHz.
constexpr std::size_t turn_frames = 2048;

// The music at path as the mixer takes it, converted to the mix format.
std::optional<audio::ConvertedMusic> converted_music(const std::string& path,
                                                     audio::MixFormat mix) {
    auto music = open_music(path);
    if (!music) {
        ADD_FAILURE() << music.failure().description;
        return std::nullopt;
    }
    auto converted = audio::ConvertedMusic::wrap(std::move(music).value(), mix);
    if (!converted) {
        ADD_FAILURE() << converted.failure().description;
        return std::nullopt;
    }
    return std::move(converted).value();
}

// The music as the mixer takes it from the conversion, turn after turn, until it ends: each
// turn's frames (turn_frames times the mix's channel count values) go to each_turn.
void play_turns(audio::ConvertedMusic& music, audio::MixFormat mix,
                const std::function<void(const std::vector<float>&)>& each_turn) {
    std::vector<float> turn(turn_frames * mix.channels), scratch;
    for (bool more = true; more;) {
        std::fill(turn.begin(), turn.end(), 0.0f);
        more = music.mix_into(turn.data(), turn_frames, scratch);
        each_turn(turn);
    }
}

// The converted music's first channel, of every `keep`-th frame only, so that the highest rates
// stay small.
std::vector<float> converted_first_channel(const std::string& path, audio::MixFormat mix,
                                           std::size_t keep) {
    std::vector<float> kept;
    auto music = converted_music(path, mix);
    if (!music) return kept;
    std::size_t frame = 0;
    play_turns(*music, mix, [&](const std::vector<float>& turn) {
        // The last turn ends in silence, which sounding_part cuts off.
        for (std::size_t i = 0; i < turn_frames; ++i, ++frame) {
            if (frame % keep == 0) kept.push_back(turn[i * mix.channels]);
        }
    });
    return kept;
}

// The converted music up to its last sample that is not silence.
std::vector<float> sounding_part(std::vector<float> samples) {
    const auto last =
        std::find_if(samples.rbegin(), samples.rend(), [](float s) { return std::abs(s) > 1e-3f; });
    samples.erase(last.base(), samples.end());
    return samples;
}

// The tone's pitch over a share of the samples, from `from` to `to` (0 to 1).
double pitch_over(const std::vector<float>& samples, double rate, double from, double to) {
    const auto begin = samples.begin() + static_cast<long>(from * samples.size());
    const auto end = samples.begin() + static_cast<long>(to * samples.size());
    return e2e::tone_frequency(std::vector<float>(begin, end), static_cast<int>(rate));
}

struct RatePair {
    const char* name;
    TonePart music;
    audio::MixFormat mix;
};

// The conversion as the engine sets SDL up for it (libsamplerate's converter), which the
// fixture's default device starts.
class ConvertedAtItsRate : public PlaybackQueueTest,
                           public testing::WithParamInterface<RatePair> {};

// Played at a wrong speed, the tone would sound at another pitch and end early or late.
TEST_P(ConvertedAtItsRate, KeepsTheTonesPitchAndTheMusicsLength) {
    const TonePart& m = GetParam().music;
    const audio::MixFormat mix = GetParam().mix;
    const std::string path = (dir / "music.ogg").string();
    test_support::write_file(path, tone_of(m, test_support::SoundFormat::wav));
    const std::size_t keep = std::max<std::size_t>(1, mix.sample_rate / 48000);
    const double kept_rate = static_cast<double>(mix.sample_rate) / keep;
    const auto converted = sounding_part(converted_first_channel(path, mix, keep));

    // Within a source frame, and a hundredth for the converter's filters at either end.
    EXPECT_NEAR(static_cast<double>(converted.size()) / kept_rate, m.seconds,
                m.seconds / 100 + 1.0 / m.sample_rate);
    EXPECT_NEAR(pitch_over(converted, kept_rate, 0.1, 0.9), m.hz, m.hz / 100);
}

INSTANTIATE_TEST_SUITE_P(
    , ConvertedAtItsRate,
    testing::Values(
        RatePair{"100_hz_mono_farther_than_one_step_from_48000", {100, 1, 25.0, 4.0}, {2, 48000}},
        RatePair{"187_hz_mono_just_farther_than_one_step", {187, 1, 40.0, 4.0}, {2, 48000}},
        RatePair{"1_hz_the_lowest_rate_up_to_48000", {1, 1, 0.2, 64.0}, {1, 48000}},
        RatePair{"1_hz_up_to_384000_the_widest_pair", {1, 1, 0.2, 64.0}, {1, 384000}},
        RatePair{"100_hz_stereo_up_to_the_highest_mix_rate", {100, 2, 25.0, 2.0}, {2, 384000}},
        RatePair{"384000_hz_down_to_a_100_hz_mix", {384000, 1, 25.0, 2.0}, {1, 100}}),
    CaseName{});

class ConvertedToItsEnd : public PlaybackQueueTest, public testing::WithParamInterface<RatePair> {};

// A resampler that keeps its filter's last input inside at the end cuts the music short by that
// much; every source frame is worth to / from mix frames.
TEST_P(ConvertedToItsEnd, GivesAsManyFramesAsTheMusicLasts) {
    const TonePart& m = GetParam().music;
    const audio::MixFormat mix = GetParam().mix;
    const std::string path = (dir / "music.wav").string();
    // A level held from the first frame to the last (a sine of 0 Hz at its crest): the last frame
    // that the conversion gives stands out of the silence after it, and the converter's filter
    // rings at either end without nearing zero.
    test_support::write_file(path,
                             tone_of(m, test_support::SoundFormat::wav, std::numbers::pi / 2));
    const auto converted = sounding_part(converted_first_channel(path, mix, 1));

    const double expected = std::round(m.seconds * m.sample_rate) * mix.sample_rate / m.sample_rate;
    EXPECT_NEAR(static_cast<double>(converted.size()), expected, 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    , ConvertedToItsEnd,
    testing::Values(RatePair{"44100_hz_up_a_little", {44100, 1, 0.0, 0.5}, {2, 48000}},
                    RatePair{"22050_hz_up_twice_and_more", {22050, 1, 0.0, 0.5}, {2, 48000}},
                    RatePair{"8000_hz_up_six_times", {8000, 1, 0.0, 0.5}, {2, 48000}},
                    RatePair{"8000_hz_in_whole_pieces_of_sdls", {8000, 1, 0.0, 0.512}, {2, 48000}},
                    RatePair{"1000_hz_up_farther_than_one_step", {1000, 1, 0.0, 0.5}, {2, 48000}},
                    RatePair{"96000_hz_down_by_half", {96000, 1, 0.0, 0.5}, {2, 48000}}),
    CaseName{});

class ConvertedTurnByTurn : public PlaybackQueueTest,
                            public testing::WithParamInterface<RatePair> {};

// A turn's need at these rates is a small part of one of SDL's 512-frame pieces, which it
// converts at once. A conversion that passes all that a piece makes on through its steps
// converts seconds of the mix's frames in one turn, and holds them, megabytes; one that
// converts only what the step after needs holds a few pieces' frames, tens of kilobytes a step.
TEST_P(ConvertedTurnByTurn, NoTurnConvertsFarAheadOfWhatItTakes) {
    const TonePart& m = GetParam().music;
    const audio::MixFormat mix = GetParam().mix;
    const std::string path = (dir / "music.wav").string();
    test_support::write_file(path, tone_of(m, test_support::SoundFormat::wav));
    auto music = converted_music(path, mix);
    ASSERT_TRUE(music.has_value());
    const auto before = static_cast<std::int64_t>(test_support::heap_bytes_in_use());
    std::int64_t most = 0;
    std::size_t turns = 0;
    std::size_t worst_turn = 0;
    play_turns(*music, mix, [&](const std::vector<float>&) {
        const auto held = static_cast<std::int64_t>(test_support::heap_bytes_in_use()) - before;
        if (held > most) most = held, worst_turn = turns;
        ++turns;
    });

    const auto one_second =
        static_cast<std::int64_t>(mix.sample_rate * mix.channels * sizeof(float));
    EXPECT_LT(most, one_second) << "a second of the mix's frames; the most held after turn "
                                << worst_turn << " of " << turns;
}

// Each music at least 600 source frames long: SDL's first output, and the piece after it.
INSTANTIATE_TEST_SUITE_P(
    , ConvertedTurnByTurn,
    testing::Values(RatePair{"1_hz_the_lowest_rate", {1, 1, 0.125, 600.0}, {2, 48000}},
                    RatePair{"20_hz", {20, 1, 2.5, 60.0}, {2, 48000}},
                    RatePair{"100_hz", {100, 1, 12.5, 12.0}, {2, 48000}},
                    RatePair{"187_hz", {187, 1, 23.0, 6.5}, {2, 48000}}),
    CaseName{});

// A 1 kHz tone at half of full scale, 0.5 s at 48 kHz, on one channel of the file (in the file's
// order), the others silent.
std::string tone_on_one_channel(int format, int channels, int toned,
                                std::span<const int> channel_map = {}) {
    constexpr int rate = 48000;
    const auto count = static_cast<std::size_t>(channels);
    return test_support::encode_sound(
        format, channels, rate, rate / 2,
        [&](std::int64_t first_frame, std::span<float> samples) {
            for (std::size_t i = static_cast<std::size_t>(toned); i < samples.size(); i += count) {
                const double at = static_cast<double>(first_frame) + static_cast<double>(i / count);
                samples[i] =
                    static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * at / rate));
            }
        },
        channel_map);
}

constexpr double one_channel_tone_energy = 0.5 * 0.5 / 2 * 48000 / 2;

// The energy of each of the mix's channels, over the music as the mixer takes it from the
// decoder and the conversion.
std::vector<double> energy_by_channel(const std::string& path, audio::MixFormat mix) {
    std::vector<double> energy(mix.channels);
    auto music = converted_music(path, mix);
    if (!music) return energy;
    play_turns(*music, mix, [&](const std::vector<float>& turn) {
        for (std::size_t i = 0; i < turn.size(); ++i) energy[i % mix.channels] += turn[i] * turn[i];
    });
    return energy;
}

// The tone is heard from the mix's channels in `loud`, which sound alike, and the others carry
// at most silent_share of the loudest one's energy.
void expect_heard_only_from(const std::vector<double>& energy, const std::vector<std::size_t>& loud,
                            double silent_share) {
    const double loudest = *std::max_element(energy.begin(), energy.end());
    // SDL's downmix of 7.1 to stereo takes the centre down by some 16 dB: 20 dB down is no tone.
    ASSERT_GT(loudest, one_channel_tone_energy / 100) << "the tone is not heard at all";
    for (std::size_t c = 0; c < energy.size(); ++c) {
        if (std::find(loud.begin(), loud.end(), c) != loud.end()) {
            EXPECT_GT(energy[c], loudest * 0.8) << "channel " << c << " is not as loud";
        } else {
            EXPECT_LE(energy[c], loudest * silent_share) << "channel " << c << " is not silent";
        }
    }
}

struct SpeakerTone {
    const char* name;
    int channels;  // of the file
    int toned;     // the one channel of the file, in its own order, that carries the tone
    audio::MixFormat mix;
    std::vector<std::size_t> loud;  // the mix's channels that carry it, at one level
    // Of a WAV: libsndfile's channel map, which it writes as a WAVE_FORMAT_EXTENSIBLE file's
    // channel mask; none, a plain WAV, whose channels stand in the format's default order.
    std::vector<int> speakers = {};
};

class VorbisSpeakers : public PlaybackQueueTest, public testing::WithParamInterface<SpeakerTone> {};

// A tone on one channel of the file sounds from the speaker that the channel's position names,
// through the decoder and the conversion: the mix's other channels stay silent, and the ones
// that carry it (both fronts, for a centre in stereo) sound alike.
TEST_P(VorbisSpeakers, EachChannelSoundsFromTheSpeakerItsPositionNames) {
    const SpeakerTone& t = GetParam();
    const std::string path = (dir / "music.ogg").string();
    test_support::write_file(
        path, tone_on_one_channel(SF_FORMAT_OGG | SF_FORMAT_VORBIS, t.channels, t.toned));
    expect_heard_only_from(energy_by_channel(path, t.mix), t.loud, 1e-3);
}

// Vorbis puts the centre second and the front right third from 3 channels on; SDL's 5.1 and 7.1
// put the front right second and the centre third.
INSTANTIATE_TEST_SUITE_P(
    , VorbisSpeakers,
    testing::Values(
        SpeakerTone{"three_channel_centre_from_both_fronts_in_stereo", 3, 1, {2, 48000}, {0, 1}},
        SpeakerTone{"three_channel_front_right_from_the_right_in_stereo", 3, 2, {2, 48000}, {1}},
        SpeakerTone{"six_channel_centre_from_both_fronts_in_stereo", 6, 1, {2, 48000}, {0, 1}},
        SpeakerTone{"six_channel_front_right_from_the_right_in_stereo", 6, 2, {2, 48000}, {1}},
        SpeakerTone{"eight_channel_centre_from_both_fronts_in_stereo", 8, 1, {2, 48000}, {0, 1}},
        SpeakerTone{"eight_channel_front_right_from_the_right_in_stereo", 8, 2, {2, 48000}, {1}},
        SpeakerTone{"three_channel_centre_from_the_centre_of_5_1", 3, 1, {6, 48000}, {2}},
        SpeakerTone{"six_channel_front_right_from_the_front_right_of_5_1", 6, 2, {6, 48000}, {1}},
        SpeakerTone{"eight_channel_centre_from_the_centre_of_7_1", 8, 1, {8, 48000}, {2}}),
    CaseName{});

class WavSpeakers : public PlaybackQueueTest, public testing::WithParamInterface<SpeakerTone> {};

// As with Ogg Vorbis, a tone on one channel sounds from the speaker that the channel mask or the
// default order names, and only there: PCM comes through SDL's conversion exactly, so the mix's
// silent channels are exactly 0.
TEST_P(WavSpeakers, EachChannelSoundsFromTheSpeakerItsMaskOrTheDefaultOrderNames) {
    const SpeakerTone& t = GetParam();
    const std::string path = (dir / "music.wav").string();
    const int format = t.speakers.empty() ? SF_FORMAT_WAV : SF_FORMAT_WAVEX;
    test_support::write_file(
        path, tone_on_one_channel(format | SF_FORMAT_PCM_16, t.channels, t.toned, t.speakers));
    expect_heard_only_from(energy_by_channel(path, t.mix), t.loud, 0.0);
}

// SDL takes 3 channels as FL FR LFE, 4 as quad and 5 as FL FR LFE BL BR: by their count alone,
// the centre of each file below would sound from another speaker.
const std::vector<int> mask_0x37_5_0 = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT,
                                        SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_REAR_LEFT,
                                        SF_CHANNEL_MAP_REAR_RIGHT};
const std::vector<int> mask_0x0f_3_1 = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT,
                                        SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE};
const std::vector<int> mask_0x05_fl_fc = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_CENTER};

INSTANTIATE_TEST_SUITE_P(
    , WavSpeakers,
    testing::Values(
        SpeakerTone{"plain_3_channels_centre_from_the_centre_of_5_1", 3, 2, {6, 48000}, {2}},
        SpeakerTone{
            "mask_0x37_5_0_centre_from_the_centre_of_5_1", 5, 2, {6, 48000}, {2}, mask_0x37_5_0},
        SpeakerTone{
            "mask_0x0f_3_1_centre_from_the_centre_of_5_1", 4, 2, {6, 48000}, {2}, mask_0x0f_3_1},
        SpeakerTone{"mask_0x0f_3_1_lfe_from_the_lfe_of_5_1", 4, 3, {6, 48000}, {3}, mask_0x0f_3_1},
        SpeakerTone{
            "mask_0x05_centre_from_the_centre_of_5_1", 2, 1, {6, 48000}, {2}, mask_0x05_fl_fc},
        SpeakerTone{
            "mask_0x05_centre_from_both_stereo_fronts", 2, 1, {2, 48000}, {0, 1}, mask_0x05_fl_fc}),
    CaseName{});

struct ChainedParts {
    const char* name;
    std::vector<TonePart> links;
};

class ChainedMusicConverted : public PlaybackQueueTest,
                              public testing::WithParamInterface<ChainedParts> {};

// The links one after the other in one chained Ogg Vorbis stream, each tone going on in the phase
// where the one before it ended.
std::string chained_tones(const std::vector<TonePart>& links) {
    std::string chained;
    double phase = 0;
    for (const TonePart& link : links) {
        chained += tone_of(link, test_support::SoundFormat::ogg_vorbis, phase);
        phase =
            std::fmod(phase + 2 * std::numbers::pi * link.hz * link.seconds, 2 * std::numbers::pi);
    }
    return chained;
}

// Each link's tone at its own pitch, in its share of the whole, and the whole as long as the
// links together: a link converted as if it had the first one's format would be neither.
TEST_P(ChainedMusicConverted, EachLinkKeepsItsPitchAndLength) {
    const std::vector<TonePart>& links = GetParam().links;
    double total = 0;
    for (const TonePart& link : links) total += link.seconds;
    const std::string path = (dir / "music.ogg").string();
    test_support::write_file(path, chained_tones(links));
    const audio::MixFormat mix{2, 48000};
    const auto converted = sounding_part(converted_first_channel(path, mix, 1));

    EXPECT_NEAR(static_cast<double>(converted.size()) / mix.sample_rate, total, 0.05);
    double start = 0;
    for (std::size_t i = 0; i < links.size(); ++i) {
        const double share = links[i].seconds / total;
        const double from = start / total + share * 0.2, to = start / total + share * 0.8;
        start += links[i].seconds;
        if (links[i].seconds == 0) continue;
        EXPECT_NEAR(pitch_over(converted, mix.sample_rate, from, to), links[i].hz,
                    links[i].hz / 100)
            << "link " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    , ChainedMusicConverted,
    testing::Values(ChainedParts{"44100_stereo_then_22050_mono",
                                 {{44100, 2, 440, 1.0}, {22050, 1, 660, 1.0}}},
                    ChainedParts{"22050_mono_then_48000_four_channels_then_8000_mono",
                                 {{22050, 1, 440, 0.6}, {48000, 4, 550, 0.6}, {8000, 1, 330, 0.6}}},
                    ChainedParts{"a_first_link_without_frames_then_another_format",
                                 {{22050, 1, 440, 0.0}, {44100, 2, 660, 1.0}}}),
    CaseName{});

class ChainedMusicJoined : public PlaybackQueueTest,
                           public testing::WithParamInterface<ChainedParts> {};

// One sine through links of other formats: where a join adds a frame of its own or loses the
// last frames of the link before, or where a link is filtered as if silence lay beyond its ends,
// the wave jumps there by far more than it moves from one frame to the next anywhere else. A
// half more than the sine's own step is the resampler's ripple and the encoder's own error where
// a link starts or ends. Silence after a link, however short the link, makes the whole longer
// than its links converted one by one (each rounded up to a whole mix frame), and keeps under the
// silence level for longer than the one frame that the sine may spend there at a zero crossing.
TEST_P(ChainedMusicJoined, TheSineGoesOnAcrossEveryJoin) {
    const std::vector<TonePart>& links = GetParam().links;
    const std::string path = (dir / "music.ogg").string();
    test_support::write_file(path, chained_tones(links));
    const audio::MixFormat mix{2, 48000};
    const auto converted = sounding_part(converted_first_channel(path, mix, 1));
    ASSERT_FALSE(converted.empty());

    std::size_t at = 0, silence_at = 0;
    float largest = 0;
    std::size_t silent = 0, longest_silence = 0;
    for (std::size_t i = 1; i < converted.size(); ++i) {
        const float step = std::abs(converted[i] - converted[i - 1]);
        if (step > largest) largest = step, at = i;
        silent = std::abs(converted[i]) > 1e-3f ? 0 : silent + 1;
        if (silent > longest_silence) longest_silence = silent, silence_at = i;
    }
    const double own = 0.5 * 2 * std::numbers::pi * links[0].hz / mix.sample_rate;
    EXPECT_LT(largest, own * 1.5) << "at " << static_cast<double>(at) / mix.sample_rate << " s";
    EXPECT_LE(longest_silence, 1u)
        << "silent frames up to " << static_cast<double>(silence_at) / mix.sample_rate << " s";
    std::uint64_t frames = 0;
    for (const TonePart& link : links) {
        const auto own_frames = static_cast<std::uint64_t>(link.seconds * link.sample_rate);
        frames += (own_frames * mix.sample_rate + link.sample_rate - 1) / link.sample_rate;
    }
    EXPECT_NEAR(static_cast<double>(converted.size()), static_cast<double>(frames), 2.0);
}

// `count` stereo links of `seconds` each, by turns at the two rates, between links of a second at
// the first rate and at the other one.
std::vector<TonePart> short_links_between(int first_rate, int second_rate, double seconds,
                                          std::size_t count, double hz) {
    std::vector<TonePart> links{{first_rate, 2, hz, 1.0}};
    for (std::size_t i = 0; i < count; ++i) {
        links.push_back({i % 2 == 0 ? second_rate : first_rate, 2, hz, seconds});
    }
    links.push_back({count % 2 == 0 ? second_rate : first_rate, 2, hz, 1.0});
    return links;
}

// The joins fall where a click would be loudest: on a crest, where a link filtered as if
// silence lay beyond it falls to half, and, where they are resampled, also at a zero crossing
// (where the wave moves fastest), so that frames lost there move the wave's phase. At 262.5 Hz a
// crest falls on a whole frame at each of these rates. The tone ends on a whole cycle. The
// 96 kHz link on crests lasts 0.48 s: one of 0.4 s ends where the encoder's own error on the
// crest comes to 1.6 times the sine's step, whatever the conversion does. Links far shorter than
// a turn of the mixer follow one another within a turn; each lasts a whole number of mix frames,
// so that no link's rounding up moves the wave's phase at the join after it (at 400 Hz and
// 32 kHz, as at 262.5 Hz and 44.1 kHz, a crest falls on a whole frame). The many short links
// carry 500 Hz: at 250 Hz the encoder's own error where such a link starts or ends comes to 1.9
// times the sine's step at some joins.
INSTANTIATE_TEST_SUITE_P(
    , ChainedMusicJoined,
    testing::Values(
        ChainedParts{"48000_stereo_then_48000_mono_on_a_crest",
                     {{48000, 2, 250, 0.401}, {48000, 1, 250, 0.399}}},
        ChainedParts{"44100_stereo_then_22050_mono", {{44100, 2, 250, 0.4}, {22050, 1, 250, 0.4}}},
        ChainedParts{"8000_mono_then_48000_stereo", {{8000, 1, 250, 0.4}, {48000, 2, 250, 0.4}}},
        ChainedParts{"22050_mono_then_96000_stereo_then_44100_mono",
                     {{22050, 1, 250, 0.4}, {96000, 2, 250, 0.4}, {44100, 1, 250, 0.4}}},
        ChainedParts{"44100_stereo_then_22050_mono_on_a_crest",
                     {{44100, 2, 262.5, 0.42}, {22050, 1, 262.5, 0.38}}},
        ChainedParts{"8000_mono_then_48000_stereo_on_a_crest",
                     {{8000, 1, 262.5, 0.42}, {48000, 2, 262.5, 0.38}}},
        ChainedParts{"22050_mono_then_96000_stereo_then_44100_mono_on_crests",
                     {{22050, 1, 262.5, 0.42}, {96000, 2, 262.5, 0.48}, {44100, 1, 262.5, 0.38}}},
        ChainedParts{
            "a_300_frame_link_at_48000_between_32000_ones_on_crests",
            {{32000, 2, 400, 0.400625}, {48000, 2, 400, 0.00625}, {32000, 2, 400, 0.400625}}},
        ChainedParts{"24_links_of_13_ms_by_turns_at_44100_and_48000",
                     short_links_between(48000, 44100, 4.0 / 300, 24, 500)}),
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
        // The fixture's handle, released in this block.
        host::Held held_device(host::release_label::output_device, std::move(*device));
        auto opened = audio::PlaybackQueue::open(*held_device);
        ASSERT_TRUE(opened.ok());
        audio::PlaybackQueue queue = std::move(opened).value();
        host::Held held_queue(host::release_label::playback_queue, std::move(queue));
        host::Held moved_again = std::move(held_queue);
        auto music = open_music(path);
        ASSERT_TRUE(music.ok());
        host::Held held_music(host::release_label::music_decoder, std::move(music).value());
        moved_again->append(std::move(held_music).hand_over());
        EXPECT_TRUE(trace.lines().empty());
    }
    // The appended music is the engine's: its end, whenever it comes, is no release of ours.
    EXPECT_TRUE(closed_within(path, 10s));
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{"playback queue", "output device handle"}));
}

}  // namespace
