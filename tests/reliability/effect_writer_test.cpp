// Another process rewrites "effect1.frag" as fast as it can, in every way a file gets rewritten
// (see effect_file_writer.cpp), while the demo reloads it every frame. Whatever a read catches,
// the demo must not crash or report, it must go on drawing (its frames go on, and it shows both
// texts in turn), and once the writer stops, the program left is the last text written whole.
// ONDREL_RELIABILITY_WRITER_SECONDS sets how long the writer writes (scripts/reliability-long.sh
// runs 20 s; CI a few).
#include <gtest/gtest.h>

#include <iostream>
#include <thread>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/effect_texts.h"
#include "tests/reliability/support/file_opens.h"
#include "tests/reliability/support/long_run_count.h"
#include "tests/support/scratch_directory.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

constexpr int ci_seconds = 3;

TEST(EffectWriter, TheDemoSurvivesAFileRewrittenAsFastAsPossibleAndKeepsTheLastWholeText) {
    const int seconds = long_run_count("ONDREL_RELIABILITY_WRITER_SECONDS", ci_seconds);
    e2e::DemoRun run({.files = {{"music.ogg", e2e::quiet_music()},
                                {e2e::vertex_file, e2e::vertex_text()},
                                {e2e::fragment_file, e2e::flat_fragment_text(e2e::colour_a)}}});
    FileOpens opens(run.path(frame_marker_file).parent_path());
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();
    ASSERT_TRUE(
        run.wait_for_picture([](const e2e::Picture& p) { return e2e::mostly(p, e2e::colour_a); }));

    test_support::ScratchDirectory scratch("effect-writer");
    test_support::ChildOptions options;
    options.program = ONDREL_RELIABILITY_EFFECT_WRITER;
    options.arguments = {run.path(e2e::fragment_file).string(), std::to_string(seconds)};
    options.working_directory = scratch.path();
    options.stdout_file = scratch / "stdout";
    options.stderr_file = scratch / "stderr";
    opens.poll();
    const int frames_before = opens.opens(frame_marker_file);
    test_support::ChildProcess writer(options);

    bool saw_a = false, saw_b = false;
    while (writer.running()) {
        if (auto picture = run.read_window()) {
            saw_a = saw_a || e2e::mostly(*picture, e2e::colour_a);
            saw_b = saw_b || e2e::mostly(*picture, e2e::colour_b);
        }
        opens.poll();
        std::this_thread::sleep_for(20ms);
    }
    const test_support::ExitStatus written = writer.wait(std::chrono::seconds(seconds) + 10s);
    opens.poll();
    const int frames = opens.opens(frame_marker_file) - frames_before;
    const std::string said = test_support::read_file(scratch / "stdout");
    std::cout << "writer: " << said << "demo: " << frames << " frames while it wrote\n";
    ASSERT_TRUE(written.is(0)) << written << ": " << test_support::read_file(scratch / "stderr");

    EXPECT_GE(frames, 5 * seconds) << "the frame loop did not go on while the file was rewritten";
    EXPECT_TRUE(saw_a && saw_b) << "the window did not show both texts in turn (A " << saw_a
                                << ", B " << saw_b << ")";
    const bool last_is_a = said.find("last a") != std::string::npos;
    const e2e::Rgb last = last_is_a ? e2e::colour_a : e2e::colour_b;
    EXPECT_EQ(test_support::read_file(run.path(e2e::fragment_file)), e2e::flat_fragment_text(last));
    auto picture =
        run.wait_for_picture([&](const e2e::Picture& p) { return e2e::mostly(p, last); });
    ASSERT_TRUE(picture);
    EXPECT_TRUE(e2e::mostly(*picture, last)) << e2e::describe_mismatches(*picture, last);
    e2e::expect_normal_close(run);
}

}  // namespace
}  // namespace reliability
