/*
 * Tests the music decoder end to end: each case builds a sound file in a scratch directory, with
 * libsndfile, by hand or by editing libsndfile's bytes, then opens it through open_music and
 * checks the stated format, the decoded samples, the failure description or the descriptors left
 * open. Most cases name the file "music.ogg" whatever it holds, so only the content can pick the
 * format. Cases that edit a WAV rewrite the RIFF size at offset 4 after the edit. Lossless cases
 * compare sample by sample within 1; lossy ones need a signal to noise ratio above 20 dB.
 */
#include "platform/decode/music_decoder.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>

#include "src/held.h"
#include "tests/support/bytes_read.h"
#include "tests/support/case_name.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/sound_files.h"
#include "tests/support/wav_bytes.h"
#include "tests/unit/support/sound_fixtures.h"

namespace {

using namespace sound_fixtures;
using test_support::CaseName;
using test_support::read_bytes;
using test_support::write_bytes;
using test_support::write_sound;

// Checked as a prefix: rfind(prefix, 0) can only return 0 when the description starts with it.
constexpr const char* unrecognised_prefix = "unrecognised audio format: ";

// One recognised case; lossy switches the comparison from per-sample tolerance to snr_db.
struct Written {
    const char* name;
    int format;
    int channels;
    int sample_rate;
    bool lossy = false;
};

// Signal to noise ratio of decoded against the original, in decibels.
double snr_db(const std::vector<std::int16_t>& original, const std::vector<std::int16_t>& decoded) {
    // Sums over original's length only, so callers first assert that decoded is as long.
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        signal += double(original[i]) * original[i];
        const double d = double(original[i]) - decoded[i];
        noise += d * d;
    }
    // The floor of 1 keeps an exact decode finite: noise 0 gives signal / 1. With signal 1e6 and
    // noise 1e4 the result is 20 dB, the bound the tests use.
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

class RecognisedByContent : public testing::TestWithParam<Written> {
  protected:
    // A fresh directory for each case, so files of one case never meet another's.
    test_support::ScratchDirectory dir{"audio"};
};

// Every file is named "music.ogg": the name plays no part in the recognition.
TEST_P(RecognisedByContent, YieldsTheWrittenFormatAndSamples) {
    const Written& w = GetParam();
    const std::string path = (dir / "music.ogg").string();
    // Half a second: at 44100 Hz that is 22050 frames, or 44100 samples in stereo.
    const auto samples = tones(w.sample_rate / 2, w.channels, w.sample_rate);
    write_sound(path, w.format, w.channels, w.sample_rate, samples);

    auto music = open_music(path);
    ASSERT_TRUE(music.ok()) << music.failure().description;
    EXPECT_EQ(music.value().channels(), w.channels);
    EXPECT_EQ(music.value().sample_rate(), static_cast<std::uint32_t>(w.sample_rate));

    // 777 does not divide the frame counts, so the last piece is short: 22050 frames are 28 pieces
    // of 777 (21756) and then 294.
    const auto decoded = read_all(music.value(), 777);
    ASSERT_EQ(decoded.size(), samples.size());
    if (w.lossy) {
        EXPECT_GT(snr_db(samples, decoded), 20.0);
    } else {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Within 1 rather than equal, for the rounding when 24-bit or float samples come back
            // as 16-bit.
            ASSERT_NEAR(decoded[i], samples[i], 1) << "sample " << i;
        }
    }
    // A zero-frame read after the end must also yield 0.
    EXPECT_EQ(music.value().read(nullptr, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    , RecognisedByContent,
    testing::Values(
        Written{"wav_named_music_ogg_mono_22050", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050},
        Written{"wav_stereo_44100", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100},
        Written{"wav_six_channels_48000", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 48000},
        Written{"wav_eight_channels_the_most_that_play", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8,
                96000},
        Written{"wav_low_rate_8000", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000},
        Written{"wav_24_bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000},
        Written{"wav_8_bit_unsigned", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025, true},
        Written{"wav_float_is_scaled_not_truncated", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100},
        Written{"wav_extensible_four_channels", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 4, 44100},
        Written{"ogg_vorbis_mono_22050", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, true},
        Written{"ogg_vorbis_stereo_48000", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, true},
        // Not six: the encoder treats a sixth channel as low-frequency effects and filters it.
        Written{"ogg_vorbis_four_channels", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 4, 44100, true}),
    CaseName{});

// bytes builds the file content when the case runs; an empty says matches any description, since
// find("") returns 0.
struct Refused {
    const char* name;
    std::vector<unsigned char> (*bytes)();
    // A part of the description that says why.
    const char* says;
};

// One second of tones written with libsndfile and read back; the scratch directory lives only
// inside this call.
std::vector<unsigned char> valid_bytes(int format, int channels = 2, int rate = 44100) {
    test_support::ScratchDirectory scratch("audio");
    const std::string path = (scratch / "sound").string();
    write_sound(path, format, channels, rate, tones(rate, channels, rate));
    return read_bytes(path);
}

// Cuts to count bytes; shorter input is left as it is.
std::vector<unsigned char> first_bytes(std::vector<unsigned char> bytes, std::size_t count) {
    bytes.resize(std::min(count, bytes.size()));
    return bytes;
}

// A hand-made 16-bit PCM header, fields as given however wrong.
std::vector<unsigned char> header_bytes(std::uint16_t channels, std::uint32_t rate,
                                        std::uint32_t data_bytes) {
    const std::string header =
        test_support::pcm_wav_header({.channels = channels, .sample_rate = rate}, data_bytes);
    return {header.begin(), header.end()};
}

// A hand-made PCM header followed by as many data bytes as it declares.
std::vector<unsigned char> crafted_wav(std::uint16_t channels, std::uint32_t rate) {
    // Zero channels are counted as one so the file still has data: 0 or 1 channel gives 4000
    // bytes, 9 channels 36000.
    const std::uint32_t data_bytes = 4000u * std::max<std::uint32_t>(channels, 1);
    auto bytes = header_bytes(channels, rate, data_bytes);
    // Non-zero filler, so the data is not silence.
    bytes.resize(bytes.size() + data_bytes, 0x11);
    return bytes;
}

std::vector<unsigned char> random_bytes() {
    // Fixed seed 7: the same bytes on every run. Each draw is 32 bits and the cast keeps its low
    // byte.
    std::mt19937 random(7);
    std::vector<unsigned char> bytes(100000);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

class RefusedContent : public testing::TestWithParam<Refused> {
  protected:
    test_support::ScratchDirectory dir{"audio"};
};

TEST_P(RefusedContent, FailsWithItsReasonAndClosesTheFile) {
    const std::string path = (dir / "music.ogg").string();
    // The function in the case builds the bytes here, once per test.
    write_bytes(path, GetParam().bytes());
    {
        auto music = open_music(path);
        ASSERT_FALSE(music.ok());
        const std::string& description = music.failure().description;
        // The reason must be both a prefix match and contain the case's substring.
        EXPECT_EQ(description.rfind(unrecognised_prefix, 0), 0u) << description;
        EXPECT_NE(description.find(GetParam().says), std::string::npos) << description;
    }
    EXPECT_EQ(descriptors_open_on(path), 0);
}

// Substrings the descriptions must contain, one for each kind of refusal below.
constexpr const char* neither = "neither WAV nor Ogg Vorbis";
constexpr const char* not_vorbis = "Ogg stream without valid Vorbis headers";
constexpr const char* bad_wav = "WAV header does not decode";

// The 12-byte case keeps only "RIFF", its size and "WAVE"; the 24-byte cut ends inside the fmt
// chunk. The crafted cases carry as many data bytes as they declare, so only the header fields can
// be the reason.
INSTANTIATE_TEST_SUITE_P(
    , RefusedContent,
    testing::Values(
        Refused{"empty_file", [] { return std::vector<unsigned char>{}; }, neither},
        Refused{"random_bytes", random_bytes, neither},
        Refused{"text",
                [] {
                    // Plain text, too short for any header.
                    return std::vector<unsigned char>{'m', 'u', 's', 'i', 'c'};
                },
                neither},
        Refused{"aiff", [] { return valid_bytes(SF_FORMAT_AIFF | SF_FORMAT_PCM_16); }, neither},
        Refused{"rf64", [] { return valid_bytes(SF_FORMAT_RF64 | SF_FORMAT_PCM_16); }, neither},
        Refused{"big_endian_rifx",
                [] { return valid_bytes(SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG); },
                neither},
        Refused{"flac", [] { return valid_bytes(SF_FORMAT_FLAC | SF_FORMAT_PCM_16); }, neither},
        Refused{"ogg_opus_is_ogg_but_not_vorbis",
                [] { return valid_bytes(SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000); }, not_vorbis},
        Refused{"ogg_cut_inside_its_headers",
                [] { return first_bytes(valid_bytes(SF_FORMAT_OGG | SF_FORMAT_VORBIS), 300); },
                not_vorbis},
        Refused{"riff_wave_and_nothing_more",
                [] { return first_bytes(header_bytes(2, 44100, 0), 12); }, bad_wav},
        Refused{"wav_cut_inside_fmt",
                [] { return first_bytes(valid_bytes(SF_FORMAT_WAV | SF_FORMAT_PCM_16), 24); },
                bad_wav},
        // Refused by libsndfile or by the decoder's own check, in words of either.
        Refused{"wav_zero_channels", [] { return crafted_wav(0, 44100); }, ""},
        Refused{"wav_zero_sample_rate", [] { return crafted_wav(2, 0); }, ""},
        Refused{"wav_nine_channels_more_than_play", [] { return crafted_wav(9, 44100); },
                "9 channels"},
        Refused{"wav_absurd_sample_rate", [] { return crafted_wav(1, 2000000000u); },
                "sample rate"}),
    CaseName{});

// Each floating-point sample value in a WAV with the level it decodes to, and why.
struct FloatLevel {
    // Sentence printed when the level does not match.
    const char* why;
    float value;
    std::int16_t level;
};

// The order of the table is the order of the samples in the file, one mono frame each. Half scale
// is 0.5 × 32768 = 16384.
const FloatLevel float_levels[] = {
    {"NaN is silence, not a full-scale offset that the speakers would take",
     std::numeric_limits<float>::quiet_NaN(), 0},
    {"a NaN with its sign bit set is silence too", -std::numeric_limits<float>::quiet_NaN(), 0},
    {"half scale is scaled", 0.5f, 16384},
    {"positive infinity clips to the top", std::numeric_limits<float>::infinity(), 32767},
    {"negative infinity clips to the bottom", -std::numeric_limits<float>::infinity(), -32768},
    {"beyond full scale clips to the top", 3.0f, 32767},
    {"beyond full scale below clips to the bottom", -3.0f, -32768},
};

struct FloatingPointWav {
    const char* name;
    int subtype;
};

// Run once with 32-bit and once with 64-bit float samples.
class FloatingPointSamples : public testing::TestWithParam<FloatingPointWav> {};

TEST_P(FloatingPointSamples, NanIsSilenceAndWhatLiesBeyondFullScaleClips) {
    test_support::ScratchDirectory dir("audio");
    const std::string path = (dir / "music.ogg").string();
    std::vector<float> values;
    for (const FloatLevel& level : float_levels) values.push_back(level.value);
    // Mono at 8000 Hz, so each table entry becomes one frame; NaN is written as it is.
    write_sound(path, SF_FORMAT_WAV | GetParam().subtype, 1, 8000, values);

    auto music = open_music(path);
    ASSERT_TRUE(music.ok()) << music.failure().description;
    const auto decoded = read_all(music.value());
    // One sample per table entry, since the file is mono.
    ASSERT_EQ(decoded.size(), std::size(float_levels));
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        EXPECT_EQ(decoded[i], float_levels[i].level) << float_levels[i].why;
    }
}

INSTANTIATE_TEST_SUITE_P(, FloatingPointSamples,
                         testing::Values(FloatingPointWav{"float_32", SF_FORMAT_FLOAT},
                                         FloatingPointWav{"float_64", SF_FORMAT_DOUBLE}),
                         CaseName{});

// A PCM WAV as libsndfile writes it, with `count` chunks of `body` bytes of another kind put
// between its fmt and data chunks.
struct ChunksBeforeData {
    const char* name;
    int count;
    std::uint32_t body;
};

class WavWithChunksBeforeItsData : public testing::TestWithParam<ChunksBeforeData> {};

// 800 frames of mono 16-bit PCM: 1600 data bytes.
TEST_P(WavWithChunksBeforeItsData, DecodesItsSamples) {
    test_support::ScratchDirectory dir("audio");
    const std::string path = (dir / "music.ogg").string();
    const auto samples = tones(800, 1, 8000);
    write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, samples);
    std::string bytes = test_support::read_file(path);
    // libsndfile puts data at offset 36, after the 12-byte RIFF header and the 24-byte fmt chunk;
    // the insertion below relies on that.
    ASSERT_EQ(bytes.substr(36, 4), "data");

    // A chunk of id "junk" whose body is body zero bytes.
    const std::string chunk = test_support::riff_chunk("junk", std::string(GetParam().body, '\0'));
    std::string chunks;
    for (int i = 0; i < GetParam().count; ++i) chunks += chunk;
    // Inserted just before "data", so the reader must skip all of them to find the samples.
    bytes.insert(36, chunks);
    // The RIFF size counts everything after its own 8 bytes ("RIFF" and the size field).
    bytes.replace(4, 4, test_support::le32(static_cast<std::uint32_t>(bytes.size() - 8)));
    test_support::write_file(path, bytes);

    auto music = open_music(path);
    ASSERT_TRUE(music.ok()) << music.failure().description;
    EXPECT_EQ(read_all(music.value()), samples);
}

INSTANTIATE_TEST_SUITE_P(
    , WavWithChunksBeforeItsData,
    testing::Values(ChunksBeforeData{"five_thousand_small_chunks_more_than_a_count_allowed", 5000,
                                     4},
                    ChunksBeforeData{"five_thousand_odd_sized_chunks_each_padded", 5000, 3}),
    CaseName{});

// A WAV in a block codec whose last block is only part filled, with a tag chunk after its data
// as tagging programs add. libsndfile's count goes up to a whole block, and for GSM 6.10 one
// block beyond the data, decoded from the tag's bytes at full scale. The fact chunk is taken
// only where it trims the last whole block: writers get it wrong (libsndfile's own IMA ADPCM
// writer gives a stereo file half its frames), leave it out or leave it 0.
constexpr std::int64_t fact_as_written = -1;
// Negative sentinels, which cannot be confused with any stated frame count.
constexpr std::int64_t no_fact_chunk = -2;

struct BlockCoded {
    const char* name;
    int subtype;
    int channels;
    int sample_rate;
    std::size_t frames;
    // A case's frame count, or fact_as_written to keep libsndfile's value, or no_fact_chunk to
    // remove it.
    std::int64_t fact;  // the frames that it states, or one of the two above
    // The frames the decoder must give, per channel.
    std::size_t plays;  // frames
};

// The file with its fact chunk as the case wants it.
std::string with_fact(std::string bytes, std::int64_t fact) {
    // The first "fact" must come before "data", so it is the chunk's id and not bytes inside the
    // samples.
    const std::size_t at = bytes.find("fact");
    EXPECT_LT(at, bytes.find("data"));
    // libsndfile's fact chunk holds the count alone.
    EXPECT_EQ(bytes.substr(at + 4, 4), test_support::le32(4));
    if (fact == no_fact_chunk) {
        // 12 bytes: id, size field and the 4-byte count.
        bytes.erase(at, 12);
    } else if (fact != fact_as_written) {
        // The count lies 8 bytes past the id, after the size field.
        bytes.replace(at + 8, 4, test_support::le32(static_cast<std::uint32_t>(fact)));
    }
    return bytes;
}

class WavInABlockCodec : public testing::TestWithParam<BlockCoded> {};

TEST_P(WavInABlockCodec, EndsAtItsLastWholeBlockOrWhereTheFactChunkTrimsThatBlock) {
    const BlockCoded& coded = GetParam();
    test_support::ScratchDirectory dir("audio");
    const std::string path = (dir / "music.ogg").string();
    write_sound(path, SF_FORMAT_WAV | coded.subtype, coded.channels, coded.sample_rate,
                tones(coded.frames, coded.channels, coded.sample_rate));
    std::string bytes = with_fact(test_support::read_file(path), coded.fact);
    // A LIST/INFO tag after the data, as tagging programs add; the decoder must not decode its
    // bytes as a block.
    bytes += test_support::riff_chunk(
        "LIST", "INFO" + test_support::riff_chunk("ISFT", "a tagging program"));
    // Covers both the fact change and the tag.
    bytes.replace(4, 4, test_support::le32(static_cast<std::uint32_t>(bytes.size() - 8)));
    test_support::write_file(path, bytes);

    auto music = open_music(path);
    ASSERT_TRUE(music.ok()) << music.failure().description;
    const auto decoded = read_all(music.value(), 777);
    // For ima_adpcm 44100 frames in blocks of 2041 make 21 whole blocks (42861) and part of a
    // 22nd, so 22 × 2041 = 44902 play; facts of 22050 or 1 trim an earlier block and are not
    // taken. GSM's 8000 frames are exactly 25 blocks of 320, and facts of 8160 or 8321 lie in or
    // beyond the extra block.
    ASSERT_EQ(decoded.size(), coded.plays * static_cast<std::size_t>(coded.channels));
    // The last 320 frames, a GSM 6.10 block, play the tones at half of full scale: no burst.
    const std::size_t last_block = 320 * static_cast<std::size_t>(coded.channels);
    for (std::size_t i = decoded.size() - last_block; i < decoded.size(); ++i) {
        // The tones peak near 16384; 24576 is three quarters of full scale, so a block decoded
        // from the tag at full scale fails here.
        ASSERT_LT(std::abs(decoded[i]), 24576) << "sample " << i;
    }
    EXPECT_EQ(music.value().read(nullptr, 0), 0u);
}

// GSM 6.10 blocks hold 320 frames; IMA ADPCM stereo blocks at 44.1 kHz 2041, MS ADPCM's 2036.
INSTANTIATE_TEST_SUITE_P(
    , WavInABlockCodec,
    testing::Values(
        BlockCoded{"gsm_610_of_25_blocks_an_odd_number", SF_FORMAT_GSM610, 1, 8000, 8000, 8000,
                   8000},
        BlockCoded{"ms_adpcm_stereo", SF_FORMAT_MS_ADPCM, 2, 44100, 22050, 22050, 22050},
        BlockCoded{"ima_adpcm_stereo", SF_FORMAT_IMA_ADPCM, 2, 44100, 22050, 22050, 22050},
        BlockCoded{"ima_adpcm_stereo_as_libsndfile_writes_it_with_a_fact_of_half_its_frames",
                   SF_FORMAT_IMA_ADPCM, 2, 44100, 44100, fact_as_written, 22 * 2041},
        BlockCoded{"ima_adpcm_stereo_a_fact_of_one_frame", SF_FORMAT_IMA_ADPCM, 2, 44100, 44100, 1,
                   22 * 2041},
        BlockCoded{"gsm_610_without_a_fact_chunk", SF_FORMAT_GSM610, 1, 8000, 8000, no_fact_chunk,
                   8000},
        BlockCoded{"gsm_610_a_fact_of_0", SF_FORMAT_GSM610, 1, 8000, 8000, 0, 8000},
        BlockCoded{"gsm_610_a_fact_in_the_block_that_libsndfile_counts_beyond_its_data",
                   SF_FORMAT_GSM610, 1, 8000, 8000, 8160, 8000},
        BlockCoded{"gsm_610_a_fact_beyond_libsndfiles_count", SF_FORMAT_GSM610, 1, 8000, 8000, 8321,
                   8000},
        BlockCoded{"gsm_610_a_fact_of_100_frames", SF_FORMAT_GSM610, 1, 8000, 8000, 100, 8000}),
    CaseName{});

// Ogg Vorbis files put one after the other (`cat a.ogg b.ogg`): a chained stream whose links
// each have a format of their own.
struct Link {
    int sample_rate;
    int channels;
    double seconds;
};

struct Chain {
    const char* name;
    // Equal neighbours would merge into one run and runs.size() would fall short of links.size().
    std::vector<Link> links;  // no two neighbours of one format
};

class ChainedOgg : public testing::TestWithParam<Chain> {};

TEST_P(ChainedOgg, EveryLinkComesInItsOwnFormatWhileTheFirstOneIsStated) {
    test_support::ScratchDirectory dir("audio");
    const std::vector<Link>& links = GetParam().links;
    std::vector<unsigned char> chained;
    std::vector<std::vector<std::int16_t>> written;
    for (const Link& link : links) {
        // The same scratch file is rewritten for each link; its bytes are appended before the next
        // write.
        const std::string path = (dir / "link.ogg").string();
        // Seconds times rate: 0.5 × 44100 gives 22050 frames.
        const auto frames = static_cast<std::size_t>(link.seconds * link.sample_rate);
        written.push_back(tones(frames, link.channels, link.sample_rate));
        write_sound(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, link.channels, link.sample_rate,
                    written.back());
        const auto bytes = read_bytes(path);
        chained.insert(chained.end(), bytes.begin(), bytes.end());
    }
    write_bytes((dir / "music.ogg").string(), chained);

    auto music = open_music((dir / "music.ogg").string());
    ASSERT_TRUE(music.ok()) << music.failure().description;
    // The decoder states the first link's format, even where a later link has more channels.
    EXPECT_EQ(music.value().channels(), links.front().channels);
    EXPECT_EQ(music.value().sample_rate(), static_cast<std::uint32_t>(links.front().sample_rate));

    const auto runs = read_runs(music.value(), 777);
    // One run per link, because read_runs starts a new run at each change of format.
    ASSERT_EQ(runs.size(), links.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(runs[i].format.channels, links[i].channels) << "link " << i;
        EXPECT_EQ(runs[i].format.sample_rate, static_cast<std::uint32_t>(links[i].sample_rate))
            << "link " << i;
        ASSERT_EQ(runs[i].samples.size(), written[i].size()) << "link " << i;
        EXPECT_GT(snr_db(written[i], runs[i].samples), 20.0) << "link " << i;
    }
    EXPECT_EQ(music.value().read(nullptr, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    , ChainedOgg,
    testing::Values(Chain{"44100_stereo_then_22050_mono", {{44100, 2, 0.5}, {22050, 1, 0.5}}},
                    Chain{"a_later_link_of_another_rate_only", {{44100, 2, 0.5}, {48000, 2, 0.5}}},
                    Chain{"a_later_link_of_more_channels_than_stated",
                          {{22050, 1, 0.5}, {44100, 4, 0.5}}},
                    Chain{"back_to_the_first_format_after_another",
                          {{44100, 2, 0.3}, {8000, 1, 0.3}, {44100, 2, 0.3}}}),
    CaseName{});

TEST(MusicDecoderOpen, ReadFailureOfTheFileIsItsOwnDescription) {
    test_support::ScratchDirectory dir("audio");
    // Opening a directory succeeds; the first read fails, and that failure is the description.
    auto music = open_music(dir.path().string());  // a directory opens, but does not read
    ASSERT_FALSE(music.ok());
    EXPECT_EQ(music.failure().description.rfind("is a directory: ", 0), 0u)
        << music.failure().description;
}

// The stream starts where the reader stands, and a failed WAV attempt goes back there, not to the
// start of the file: each file holds a first sound that the decoder must not see.
struct Behind {
    const char* name;
    int first_format;
    int second_format;
};

class StartsAtTheReaderPosition : public testing::TestWithParam<Behind> {};

TEST_P(StartsAtTheReaderPosition, DecodesTheSoundFromThere) {
    test_support::ScratchDirectory dir("audio");
    // Mono 8000 Hz of one second; start is its byte size, so the reader stands just past it.
    auto bytes = valid_bytes(GetParam().first_format, 1, 8000);
    const auto start = static_cast<std::int64_t>(bytes.size());
    // 4410 stereo frames, that is 8820 samples, all of which must come back.
    const auto second = tones(4410, 2, 44100);
    write_sound((dir / "second").string(), GetParam().second_format, 2, 44100, second);
    const auto second_bytes = read_bytes((dir / "second").string());
    bytes.insert(bytes.end(), second_bytes.begin(), second_bytes.end());
    write_bytes((dir / "music.ogg").string(), bytes);

    auto music = open_music((dir / "music.ogg").string(), start);
    ASSERT_TRUE(music.ok()) << music.failure().description;
    EXPECT_EQ(music.value().channels(), 2);
    EXPECT_EQ(music.value().sample_rate(), 44100u);
    EXPECT_EQ(read_all(music.value()).size(), second.size());
}

INSTANTIATE_TEST_SUITE_P(, StartsAtTheReaderPosition,
                         testing::Values(Behind{"ogg_after_ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                                                SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                                         Behind{"ogg_after_wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                                SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                                         Behind{"wav_after_wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                                SF_FORMAT_WAV | SF_FORMAT_PCM_16}),
                         CaseName{});

struct Kind {
    const char* name;
    int format;
};

// Shared by the cut and long-file suites: one WAV and one Ogg Vorbis case.
const auto wav_and_vorbis = testing::Values(Kind{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                            Kind{"ogg_vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS});

class CutInItsData : public testing::TestWithParam<Kind> {};

// A file that ends early plays what it has, then ends for good.
TEST_P(CutInItsData, GivesTheFramesBeforeTheCutThenNothing) {
    test_support::ScratchDirectory dir("audio");
    // Five seconds of stereo at 44100 Hz, so 60 percent of the file still leaves frames before the
    // cut.
    const auto samples = tones(44100 * 5, 2, 44100);
    write_sound((dir / "whole").string(), GetParam().format, 2, 44100, samples);
    auto bytes = read_bytes((dir / "whole").string());
    // Keeps the first 60 percent of the bytes: N bytes become N × 6 / 10.
    bytes.resize(bytes.size() * 6 / 10);
    write_bytes((dir / "music.ogg").string(), bytes);

    auto music = open_music((dir / "music.ogg").string());
    ASSERT_TRUE(music.ok()) << music.failure().description;
    const auto decoded = read_all(music.value());
    EXPECT_GT(decoded.size(), 0u);
    EXPECT_LT(decoded.size(), samples.size());
    std::int16_t frame[2];
    // A one-frame read after the cut gives 0 frames.
    EXPECT_EQ(music.value().read(frame, 1), 0u);
}

INSTANTIATE_TEST_SUITE_P(, CutInItsData, wav_and_vorbis, CaseName{});

TEST(MusicDecoderRead, DoesNotPickUpAgainAfterTheDataWentAway) {
    test_support::ScratchDirectory dir("audio");
    const std::string path = (dir / "music.ogg").string();
    write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, tones(8000, 1, 8000));
    const auto bytes = read_bytes(path);
    auto music = open_music(path);
    ASSERT_TRUE(music.ok());

    // 44 bytes leaves the RIFF header, fmt chunk and data chunk header, and no samples.
    ASSERT_EQ(truncate(path.c_str(), 44), 0);  // someone else cuts the file meanwhile
    std::vector<std::int16_t> piece(8000);
    // Only what the 8192-byte buffer took before the cut can come back.
    EXPECT_LT(music.value().read(piece.data(), 8000), 8000u);  // what the buffer still held
    EXPECT_EQ(music.value().read(piece.data(), 100), 0u);
    // The samples are back in the file, yet the decoder stays ended.
    write_bytes(path, bytes);
    EXPECT_EQ(music.value().read(piece.data(), 100), 0u);
}

class LongMusic : public testing::TestWithParam<Kind> {};

// Opening a long file reads its beginning only; the rest is read while it plays.
TEST_P(LongMusic, OpenReadsOnlyTheBeginning) {
    test_support::ScratchDirectory dir("audio");
    const std::string path = (dir / "music.ogg").string();
    write_sound(path, GetParam().format, 2, 44100, tones(44100 * 60, 2, 44100));
    // A minute of 16-bit stereo is about 10 MB; the check makes sure the file is well past 64 KiB,
    // so the bound below means something.
    ASSERT_GT(read_bytes(path).size(), 3u * 64 * 1024);

    // Counted for the whole process, around the open call only.
    const std::uint64_t before = test_support::bytes_read_by(test_support::Reader::whole_process);
    auto music = open_music(path);
    const std::uint64_t during_open =
        test_support::bytes_read_by(test_support::Reader::whole_process) - before;
    ASSERT_TRUE(music.ok()) << music.failure().description;
    EXPECT_LT(during_open, 64u * 1024);
}

INSTANTIATE_TEST_SUITE_P(, LongMusic, wav_and_vorbis, CaseName{});

TEST(MusicDecoderRelease, NotedOnceByTheHolderOfTheDecoderThatHoldsTheFile) {
    test_support::ScratchDirectory dir("audio");
    const std::string path = (dir / "music.ogg").string();
    write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, tones(800, 1, 8000));
    ReleaseTrace trace;
    {
        auto music = open_music(path);
        ASSERT_TRUE(music.ok());
        // Takes the decoder out of the Result, then moves it again and into a Held: none of the
        // moved-from objects may note a release.
        decode::MusicDecoder moved = std::move(music).value();
        decode::MusicDecoder assigned = std::move(moved);
        host::Held held(host::release_label::music_decoder, std::move(assigned));
        host::Held held_after_a_move = std::move(held);
        EXPECT_TRUE(trace.lines().empty());
        // Exactly one descriptor while the last holder lives.
        EXPECT_EQ(descriptors_open_on(path), 1);
    }
    // One line for the one release, and the file's descriptor is closed with it.
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"music decoder"});
    EXPECT_EQ(descriptors_open_on(path), 0);
}

TEST(MusicDecoderRelease, AFailedOpenNotesNothing) {
    test_support::ScratchDirectory dir("audio");
    // One byte, 'x', which no format accepts.
    write_bytes((dir / "music.ogg").string(), {'x'});
    ReleaseTrace trace;
    EXPECT_FALSE(open_music((dir / "music.ogg").string()).ok());
    EXPECT_TRUE(trace.lines().empty());
}

}  // namespace
