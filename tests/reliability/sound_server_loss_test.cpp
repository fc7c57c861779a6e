// The sound server goes away while the demo plays through it, killed or told to stop: the
// audio thread loses its device, and the frame loop must go on drawing all the same, with no
// report, until the window is closed, which still ends the demo with status 0. The server is
// one of the test's own, so the shared one of the other tests stays.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/effect_texts.h"
#include "tests/reliability/support/file_opens.h"
#include "tests/reliability/support/private_sound_server.h"
#include "tests/reliability/support/reliability_effects.h"
#include "tests/reliability/support/signal_case.h"
#include "tests/support/case_name.h"
#include "tests/support/sound_files.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

class SoundServerLoss : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SoundServerLoss, TheFrameLoopGoesOnAndClosingEndsWithStatusZero) {
    PrivateSoundServer server;
    // A tone, so that the stream is busy when the server goes; far longer than the test.
    e2e::DemoRun run(
        {.files = {{"music.ogg",
                    test_support::encode_tone(
                        {.sample_rate = 44100, .channels = 2, .seconds = 30.0, .amplitude = 0.05},
                        test_support::SoundFormat::wav)},
                   {e2e::vertex_file, e2e::vertex_text()},
                   {e2e::fragment_file, clock_fragment_text()}},
         .environment = server.client_environment()});
    FileOpens opens(run.path(frame_marker_file).parent_path());
    ASSERT_TRUE(run.wait_for_output(e2e::progress_lines)) << run.standard_error();
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();
    std::this_thread::sleep_for(500ms);

    const test_support::ExitStatus server_end = server.stop(GetParam().signal_number);
    ASSERT_FALSE(server_end.timed_out) << "the sound server did not end";
    ASSERT_FALSE(server.answers());

    // Time for the audio thread to notice, then the loop must still run.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(keeps_drawing(run, opens, 1500ms)) << "after the sound server went";
    e2e::expect_normal_close(run);
}

const SignalCase loss_cases[] = {
    {"KilledWithoutWarning", SIGKILL},
    {"StoppedInOrder", SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Reliability, SoundServerLoss, ::testing::ValuesIn(loss_cases),
                         test_support::CaseName{});

}  // namespace
}  // namespace reliability
