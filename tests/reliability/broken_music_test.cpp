// Music files that open and then break while they play: cut inside an audio page, pages left
// out, a page of garbage, a stream that never marks its end, a WAV data chunk shorter than it
// says; and one that only looks broken to a decoder that takes one format for the whole file, a
// chained stream whose second link has another format. The music stops, skips or goes on on the
// audio thread (a recording of the sink tells which: sound before the break, then silence or the
// music after it); the frame loop must go on drawing (the frames go on and the picture goes on
// changing well past the break), nothing may crash or report, and closing ends with status 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/effect_texts.h"
#include "tests/reliability/support/file_opens.h"
#include "tests/reliability/support/music_files.h"
#include "tests/reliability/support/reliability_effects.h"
#include "tests/reliability/support/sink_recording.h"
#include "tests/support/case_name.h"
#include "tests/support/sound_files.h"
#include "tests/support/wav_bytes.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

enum class AfterTheBreak {
    silence,  // the music stops there
    music,    // the music skips what is lost, if anything, and goes on
};

struct BrokenMusic {
    std::string bytes;
    double breaks_at_seconds = 0.0;  // into the music
    AfterTheBreak after = AfterTheBreak::silence;
};

constexpr OggMusic long_tone{.sample_rate = 44100, .channels = 2, .seconds = 6.0};
constexpr double break_time = 0.5;

// The index of the first page past the break time, and the time at which the music before it
// ends: the granule position of the page before.
std::pair<std::size_t, double> break_point(const std::vector<OggPage>& pages, const OggMusic& music,
                                           double seconds) {
    std::size_t at = first_page_reaching(pages, samples_at(music, seconds));
    // The header pages come first whatever the time: the break is in the audio.
    at = std::max<std::size_t>(at, 3);
    return {at, static_cast<double>(pages[at - 1].granule_position()) / music.sample_rate};
}

BrokenMusic ogg_cut_inside_an_audio_page() {
    std::vector<OggPage> pages = ogg_tone_pages(long_tone);
    auto [at, time] = break_point(pages, long_tone, break_time);
    std::string bytes = join_ogg_pages({pages.begin(), pages.begin() + static_cast<long>(at)});
    return {bytes + pages[at].bytes.substr(0, pages[at].bytes.size() / 2), time};
}

BrokenMusic ogg_with_a_hole() {
    std::vector<OggPage> pages = ogg_tone_pages(long_tone);
    auto [at, time] = break_point(pages, long_tone, break_time);
    // At least one page goes, and the stream goes on after the hole.
    const std::size_t resume =
        std::min(pages.size() - 1, std::max(at + 1, break_point(pages, long_tone, 2.0).first));
    pages.erase(pages.begin() + static_cast<long>(at), pages.begin() + static_cast<long>(resume));
    return {join_ogg_pages(pages), time, AfterTheBreak::music};
}

BrokenMusic ogg_with_a_page_of_garbage() {
    std::vector<OggPage> pages = ogg_tone_pages(long_tone);
    auto [at, time] = break_point(pages, long_tone, break_time);
    OggPage& page = pages[at];
    // The checksum no longer fits, so the page is lost to the decoder: a hole of one page.
    for (std::size_t i = page.body_offset(); i < page.bytes.size(); i += 3) page.bytes[i] = '\xa5';
    return {join_ogg_pages(pages), time, AfterTheBreak::music};
}

BrokenMusic ogg_chain_whose_second_link_changes_format() {
    constexpr OggMusic first{.sample_rate = 22050, .channels = 1, .seconds = break_time};
    return {chained_ogg({first, long_tone}), first.seconds, AfterTheBreak::music};
}

BrokenMusic ogg_without_end_of_stream() {
    constexpr OggMusic music{.sample_rate = 44100, .channels = 2, .seconds = 1.0};
    std::vector<OggPage> pages = ogg_tone_pages(music);
    OggPage& last = pages.back();
    last.set_flags(static_cast<std::uint8_t>(last.flags() & ~OggPage::end_of_stream_flag));
    return {join_ogg_pages(pages), music.seconds};
}

BrokenMusic wav_data_chunk_shorter_than_declared() {
    std::string bytes = test_support::encode_tone(
        {.sample_rate = 22050, .channels = 1, .seconds = break_time, .amplitude = 0.05},
        test_support::SoundFormat::wav);
    // libsndfile writes the plain 44-byte header: the data chunk's size field is its last four.
    if (bytes.substr(36, 4) != "data") throw std::runtime_error("not the plain WAV header");
    bytes.replace(40, 4, test_support::le32(0x7ffffff0));
    return {bytes, break_time};
}

struct BrokenCase {
    const char* name;
    BrokenMusic (*music)();
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

const BrokenCase broken_cases[] = {
    {"AnOggStreamCutInsideAnAudioPageStops", ogg_cut_inside_an_audio_page},
    {"AnOggStreamWithPagesLeftOutSkips", ogg_with_a_hole},
    {"AnOggPageOfGarbageIsLostLikeAHole", ogg_with_a_page_of_garbage},
    // Each link plays in its own format.
    {"AChainedOggWhoseSecondLinkChangesFormatGoesOnInThatFormat",
     ogg_chain_whose_second_link_changes_format},
    // Its headers are whole, so it is recognised: its end is the end of its data.
    {"AnOggStreamWithoutEndOfStreamPlaysToTheEndOfItsData", ogg_without_end_of_stream},
    {"AWavDataChunkShorterThanItsSizeStopsAtTheFileEnd", wav_data_chunk_shorter_than_declared},
};

class BrokenWhilePlaying : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenWhilePlaying, TheFrameLoopGoesOnDrawingAndClosingEndsWithStatusZero) {
    const BrokenMusic music = GetParam().music();
    const char* sink = std::getenv("ONDREL_TEST_SINK");
    ASSERT_NE(sink, nullptr) << "run under scripts/with-test-services.sh, which names the sink";
    SinkRecording recording(sink);
    e2e::DemoRun run({.files = {{"music.ogg", music.bytes},
                                {e2e::vertex_file, e2e::vertex_text()},
                                {e2e::fragment_file, clock_fragment_text()}}});
    FileOpens opens(run.path(frame_marker_file).parent_path());
    ASSERT_TRUE(run.wait_for_output(e2e::progress_lines)) << run.standard_error();
    const auto music_started = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();

    // Past the break, with time for the audio thread's buffering.
    std::this_thread::sleep_until(music_started +
                                  std::chrono::duration<double>(music.breaks_at_seconds) + 1s);
    EXPECT_TRUE(keeps_drawing(run, opens, 1s)) << "after the music broke";
    // Music that goes on after the break needs time to show it.
    std::this_thread::sleep_for(1s);

    std::string parec_errors;
    const std::vector<float> sound = recording.stop(parec_errors);
    EXPECT_EQ(parec_errors, "");
    // The tone's level is some 0.035: a tenth of it tells sound from silence.
    const double heard = seconds_of_sound(sound, 0.0035);
    const double breaks = music.breaks_at_seconds;
    std::cout << GetParam().name << ": the music breaks at " << breaks << " s; " << heard
              << " s of it heard\n";
    if (music.after == AfterTheBreak::music) {
        EXPECT_GT(heard, breaks + 0.6)
            << "the music stopped at the break (" << breaks << " s) instead of going on";
    } else {
        EXPECT_NEAR(heard, breaks, 0.25) << "the music did not stop at the break";
    }
    e2e::expect_normal_close(run);
}

INSTANTIATE_TEST_SUITE_P(Reliability, BrokenWhilePlaying, ::testing::ValuesIn(broken_cases),
                         test_support::CaseName{});

}  // namespace
}  // namespace reliability
