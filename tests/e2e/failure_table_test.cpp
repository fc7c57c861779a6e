// The ways a user's run ends besides a normal close: each case's standard output, its one
// failure report, whether a window was ever mapped, the exit status, and (with the
// release-traced build) what was released, in which order, after the report.
#include <gtest/gtest.h>

#include <optional>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/effect_texts.h"
#include "tests/e2e/support/failure_report.h"
#include "tests/e2e/support/logo_image.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

const char* audio_lines = "init demo\n- audio\n";
const char* display_lines = "init demo\n- audio\n- gfx\n-- display\n";

std::string failed_result(const std::string& description_start = "") {
    return std::string(failed_result_text) + ": " + description_start;
}

// A display number that no X server holds.
std::string unused_display() {
    for (int n = 4000;; ++n) {
        std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X" + number + "-lock") &&
            !std::filesystem::exists("/tmp/.X11-unix/X" + number)) {
            return ":" + number;
        }
    }
}

// Where no sound server answers, and the client library may not start one itself. The client
// configuration lies in the working directory, where the demo looks only for its own files.
std::vector<test_support::EnvironmentChange> without_sound_server() {
    return {{"PULSE_SERVER", "unix:/nonexistent/ondrel-e2e/native"},
            {"PULSE_CLIENTCONFIG", "no-autospawn.conf"}};
}

const char* int_time_fragment_text =
    "#version 150\n"
    "uniform int iGlobalTime;\n"
    "void main() {\n"
    "    gl_FragColor = vec4(float(iGlobalTime & 1), 0.0, 1.0, 1.0);\n"
    "}\n";

enum class Ending {
    closed_by_the_test,  // the demo runs until its window is closed: status 0, no report
    failure,             // status 101 with one report
};

struct FailureCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> (*files)();
    std::vector<test_support::EnvironmentChange> (*environment)() = nullptr;
    bool stdout_to_dev_full = false;
    std::optional<std::string> expected_stdout = std::nullopt;  // none: not looked at
    Ending ending = Ending::failure;
    std::string message_start = "";  // the report's message begins so
    bool message_is_exact = false;
    std::string description_mentions = "";  // after message_start, case-sensitive
    bool window_shown = false;
    // What the release-traced build notes, in order, failure_report_mark for the report.
    std::vector<std::string> release_trace = {};
};

std::vector<std::pair<std::string, std::string>> no_files() { return {}; }
std::vector<std::pair<std::string, std::string>> wav_music() {
    return {{"music.ogg", quiet_music()}};
}
std::vector<std::pair<std::string, std::string>> wav_music_and_no_autospawn() {
    return {{"music.ogg", quiet_music()}, {"no-autospawn.conf", "autospawn = no\n"}};
}
std::vector<std::pair<std::string, std::string>> text_as_music() {
    return {{"music.ogg", "This file holds words, not sound.\n"}};
}
std::vector<std::pair<std::string, std::string>> int_time_effect() {
    return {{"music.ogg", quiet_music()},
            {vertex_file, vertex_text()},
            {fragment_file, int_time_fragment_text}};
}
std::vector<test_support::EnvironmentChange> without_x_display() {
    return {{"DISPLAY", unused_display()}};
}
// A visual number that the tests' X server has none of, which SDL refuses without a text.
std::vector<test_support::EnvironmentChange> with_a_visual_that_the_display_lacks() {
    return {{"SDL_VIDEO_X11_WINDOW_VISUALID", "0x999"}};
}
// An empty HOME, in which libpulse finds no home directory of its own.
std::vector<test_support::EnvironmentChange> with_an_empty_home() { return {{"HOME", ""}}; }

const char* report = failure_report_mark;
const std::vector<std::string> after_audio = {report, "playback queue", "output device handle"};
const std::vector<std::string> at_exit = {"effect program",      "index buffer", "vertex buffer",
                                          "logo texture",        "display",      "playback queue",
                                          "output device handle"};

const FailureCase failure_cases[] = {
    {.name = "NoMusicFileFailsAfterTheAudioLineWithANotFoundDescription",
     .files = no_files,
     .expected_stdout = audio_lines,
     .message_start = failed_result(),
     .description_mentions = "not found",
     .release_trace = after_audio},
    {.name = "MusicThatIsNeitherWavNorOggVorbisIsRefusedByContent",
     .files = text_as_music,
     .expected_stdout = audio_lines,
     .message_start = failed_result(),
     .release_trace = after_audio},
    {.name = "AWavFileNamedMusicOggPlaysLikeAnyMusic",
     .files = wav_music,
     .expected_stdout = progress_lines,
     .ending = Ending::closed_by_the_test,
     .window_shown = true,
     .release_trace = at_exit},
    {.name = "AnEmptyHomeLeavesStandardErrorEmptyThroughANormalRun",
     .files = wav_music,
     .environment = with_an_empty_home,
     .expected_stdout = progress_lines,
     .ending = Ending::closed_by_the_test,
     .window_shown = true,
     .release_trace = at_exit},
    {.name = "NoSoundServerMeansNoOutputDeviceAndTheMissingValueTextAlone",
     .files = wav_music_and_no_autospawn,
     .environment = without_sound_server,
     .expected_stdout = audio_lines,
     .message_start = missing_value_text,
     .message_is_exact = true,
     .release_trace = {report}},
    {.name = "StandardOutputOnAFullDeviceFailsTheFirstProgressLine",
     .files = wav_music,
     .stdout_to_dev_full = true,
     .message_start = "failed printing to stdout: ",
     .release_trace = {report}},
    {.name = "AReloadedEffectDeclaringIGlobalTimeAsIntFailsTheDrawOnce",
     .files = int_time_effect,
     .expected_stdout = progress_lines,
     .message_start = "target.draw: ",
     .window_shown = true,
     // The first frame's reload replaces the built-in program before its draw fails.
     .release_trace = {"effect program", report, "frame", "effect program", "index buffer",
                       "vertex buffer", "logo texture", "display", "playback queue",
                       "output device handle"}},
    {.name = "NoXDisplayFailsTheDisplayBuildAndReleasesTheMusicDecoderFirst",
     .files = wav_music,
     .environment = without_x_display,
     .expected_stdout = display_lines,
     .message_start = "failed to build vitrel window: ",
     .release_trace = {report, "music decoder", "playback queue", "output device handle"}},
    {.name = "AVisualThatTheDisplayLacksFailsTheWindowWithADescriptionOfItsOwn",
     .files = wav_music,
     .environment = with_a_visual_that_the_display_lacks,
     .expected_stdout = display_lines,
     .message_start = "failed to build vitrel window: making the window failed: ",
     .description_mentions = "SDL_VIDEO_X11_WINDOW_VISUALID",
     .release_trace = {report, "music decoder", "playback queue", "output device handle"}},
};

// Names the case in the test's output in place of its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailureTable : public ::testing::TestWithParam<FailureCase> {
  protected:
    // Runs the case to its end: a demo that runs is closed once its window shows the logo.
    test_support::ExitStatus run_to_end(DemoRun& run) {
        const FailureCase& c = GetParam();
        if (c.ending == Ending::closed_by_the_test) {
            EXPECT_TRUE(run.wait_for_window()) << run.standard_error();
            Picture logo = load_png(logo_path());
            auto picture =
                run.wait_for_picture([&](const Picture& p) { return shows_logo(p, logo); });
            EXPECT_TRUE(picture && shows_logo(*picture, logo)) << "the logo never showed";
            run.close_window();
        }
        return run.wait_for_exit();
    }

    DemoSetup setup(DemoBuild build) {
        const FailureCase& c = GetParam();
        return {.files = c.files(),
                .environment = c.environment ? c.environment()
                                             : std::vector<test_support::EnvironmentChange>{},
                .stdout_to_dev_full = c.stdout_to_dev_full,
                .build = build};
    }
};

TEST_P(FailureTable, WritesTheExpectedOutputAndReportAndEndsWithItsStatus) {
    const FailureCase& c = GetParam();
    DemoRun run(setup(DemoBuild::plain));
    test_support::ExitStatus status = run_to_end(run);
    if (c.expected_stdout) {
        EXPECT_EQ(run.standard_output(), *c.expected_stdout);
    }
    EXPECT_EQ(run.window_ever_mapped(), c.window_shown);
    if (c.ending == Ending::closed_by_the_test) {
        EXPECT_TRUE(ended_with(status, 0));
        EXPECT_EQ(run.standard_error(), "");
        return;
    }
    EXPECT_TRUE(ended_with(status, 101));
    auto report = parse_failure_report(run.standard_error());
    ASSERT_TRUE(report) << "not one failure report in its form: \"" << run.standard_error() << "\"";
    if (c.message_is_exact) {
        EXPECT_EQ(report->message, c.message_start);
    } else {
        ASSERT_TRUE(report->message.starts_with(c.message_start)) << report->message;
        std::string description = report->message.substr(c.message_start.size());
        EXPECT_NE(description, "") << "the description is empty";
        EXPECT_NE(description.find(c.description_mentions), std::string::npos)
            << "\"" << description << "\" does not mention \"" << c.description_mentions << "\"";
    }
}

TEST_P(FailureTable, ReportsBeforeReleasingWhatIsHeldNewestFirst) {
    const FailureCase& c = GetParam();
    DemoRun run(setup(DemoBuild::release_traced));
    test_support::ExitStatus status = run_to_end(run);
    EXPECT_TRUE(ended_with(status, c.ending == Ending::failure ? 101 : 0));
    EXPECT_EQ(run.release_trace(), c.release_trace)
        << "standard error: \"" << run.standard_error() << "\"";
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, FailureTable, ::testing::ValuesIn(failure_cases),
                         test_support::CaseName{});

}  // namespace
}  // namespace e2e
