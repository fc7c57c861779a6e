// Music files that must not play: each ends the demo after "- audio\n" with one failure report
// of an unrecognised file, status 101, soon, before any window is mapped, and without an
// allocation sized from a field of the file (the run's allocations are limited, so that one
// would end the demo otherwise). The damaged files are made here; a file found by fuzzing joins
// the table by being saved in tests/reliability/fixtures/music/ (made for the first one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/failure_report.h"
#include "tests/reliability/support/audio_stage_failure.h"
#include "tests/reliability/support/music_files.h"
#include "tests/reliability/support/run_to_its_end.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/wav_bytes.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;
using test_support::fmt_body;
using test_support::le16;
using test_support::le32;
using test_support::PcmFormat;
using test_support::riff_chunk;
using test_support::riff_chunk_declaring;
using test_support::riff_wave;
using test_support::silent_pcm;

constexpr auto deadline = 10s;
// Far longer than the run takes (some 20 ms), far shorter than a hang.
constexpr auto bounded = 3s;
const std::string unrecognised =
    std::string(e2e::failed_result_text) + ": unrecognised audio format: ";
constexpr std::uint32_t past_any_end = 0x7ffffff0;

std::string pcm_wav(const PcmFormat& format) {
    return riff_wave(riff_chunk("fmt ", fmt_body(format)) +
                     riff_chunk("data", silent_pcm(2205, 1)));
}

std::vector<OggPage> tone() { return ogg_tone_pages({.seconds = 2.0}); }

// The identification header is the first page's only packet: its type byte, "vorbis", the
// version (4 bytes), the channel count (1 byte), the sample rate (4 bytes).
std::string ogg_with_identification_byte(std::size_t at, char value, std::size_t count = 1) {
    std::vector<OggPage> pages = tone();
    for (std::size_t i = 0; i < count; ++i) pages[0].bytes[pages[0].body_offset() + at + i] = value;
    pages[0].seal();
    return join_ogg_pages(pages);
}

struct RefusedCase {
    std::string name;
    std::string (*music)();
    std::filesystem::path fixture = {};  // in place of music, a file saved in the fixtures folder
};

const RefusedCase built_in_cases[] = {
    {"AnEmptyFile", [] { return std::string(); }},
    {"OneByte", [] { return std::string("R"); }},
    {"APngImageRenamed", [] { return test_support::read_file(e2e::logo_path()); }},
    {"ARiffFileOfAnotherFormType",
     [] { return "RIFF" + le32(12) + "AVI " + riff_chunk("LIST", "abcd"); }},
    {"AWavWithZeroChannels", [] { return pcm_wav({.channels = 0}); }},
    {"AWavWithAZeroSampleRate", [] { return pcm_wav({.sample_rate = 0}); }},
    // More than libsndfile takes.
    {"AWavWith65535Channels", [] { return pcm_wav({.channels = 65535}); }},
    // libsndfile takes it; the mixing engine converts from no more than eight.
    {"AWavWith1000Channels", [] { return pcm_wav({.channels = 1000}); }},
    {"AWavWhoseFmtChunkSizeRunsPastTheFileEnd",
     [] { return riff_wave(riff_chunk_declaring("fmt ", past_any_end, fmt_body({}))); }},
    {"AWavWhoseFirstChunkSizeRunsPastTheFileEnd",
     [] {
         return riff_wave(riff_chunk_declaring("JUNK", past_any_end, "abcd") +
                          riff_chunk("fmt ", fmt_body({})) + riff_chunk("data", silent_pcm(100)));
     }},
    {"AWavWithTwoFmtChunks",
     [] {
         return riff_wave(riff_chunk("fmt ", fmt_body({})) +
                          riff_chunk("fmt ", fmt_body({.channels = 2, .sample_rate = 48000})) +
                          riff_chunk("data", silent_pcm(2205)));
     }},
    {"AWavWithoutADataChunk", [] { return riff_wave(riff_chunk("fmt ", fmt_body({}))); }},
    {"AWavWithItsDataBeforeItsFmtChunk",
     [] {
         return riff_wave(riff_chunk("data", silent_pcm(2205)) + riff_chunk("fmt ", fmt_body({})));
     }},
    {"AnOggStreamCutAfterItsFirstHeader",
     [] {
         std::vector<OggPage> pages = tone();
         pages.resize(1);
         return join_ogg_pages(pages);
     }},
    {"AnOggStreamCutInsideItsSecondHeaderPage",
     [] {
         std::vector<OggPage> pages = tone();
         return pages[0].bytes + pages[1].bytes.substr(0, pages[1].bytes.size() / 2);
     }},
    {"AnOggVorbisStreamDeclaringZeroChannels", [] { return ogg_with_identification_byte(11, 0); }},
    {"AnOggVorbisStreamDeclaringAZeroSampleRate",
     [] { return ogg_with_identification_byte(12, 0, 4); }},
    {"AnOggStreamOfAnotherCodec", [] { return ogg_with_identification_byte(1, 'x'); }},
};

std::vector<RefusedCase> refused_cases() {
    std::vector<RefusedCase> cases(std::begin(built_in_cases), std::end(built_in_cases));
    std::error_code error;
    std::vector<std::filesystem::path> fixtures;
    for (const auto& entry :
         std::filesystem::directory_iterator(ONDREL_RELIABILITY_MUSIC_FIXTURES, error)) {
        if (entry.is_regular_file()) fixtures.push_back(entry.path());
    }
    std::sort(fixtures.begin(), fixtures.end());
    for (const auto& path : fixtures) {
        std::string name = "Fixture_";
        for (char c : path.filename().string())
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        cases.push_back({name, nullptr, path});
    }
    return cases;
}

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedMusic : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedMusic, EndsWithTheUnrecognisedFileReportSoonAndWithoutAWindow) {
    const RefusedCase& c = GetParam();
    const std::string music = c.music ? c.music() : test_support::read_file(c.fixture);
    EndedRun run = run_to_its_end({{"music.ogg", music}}, deadline);

    auto report = expect_audio_stage_failure(run, bounded);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->message.starts_with(unrecognised)) << report->message;
    EXPECT_GT(report->message.size(), unrecognised.size()) << "no reason after the prefix";
}

INSTANTIATE_TEST_SUITE_P(Reliability, RefusedMusic, ::testing::ValuesIn(refused_cases()),
                         test_support::CaseName{});

// The file ends two bytes into the size field of its data chunk's header, so it has no data
// chunk: libsndfile alone would open it as a WAV of no samples, and the demo would run on with no
// music and no report (the run is not limited here: the window's driver needs more than the
// limit allows).
TEST(RefusedMusicFaults, AWavCutInsideItsDataChunkHeaderIsRefused) {
    const std::string music = riff_wave(riff_chunk("fmt ", fmt_body({})) + "data" + le16(0));
    e2e::DemoRun run({.files = {{"music.ogg", music}}});
    const test_support::ExitStatus status = run.wait_for_exit(5s);
    EXPECT_TRUE(status.is(101)) << status << "; stdout: " << run.standard_output();
    EXPECT_FALSE(run.window_ever_mapped());
    auto report = e2e::parse_failure_report(run.standard_error());
    ASSERT_TRUE(report) << "not one failure report: \"" << run.standard_error() << "\"";
    EXPECT_TRUE(report->message.starts_with(unrecognised)) << report->message;
}

}  // namespace
}  // namespace reliability
