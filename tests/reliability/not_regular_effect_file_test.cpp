// While the demo draws, "effect1.vert" or "effect1.frag" is replaced by something that is not a
// regular file: a FIFO that no one writes, a FIFO that a writer waits on, or a symbolic link to a
// device that never ends. The reload must neither wait on it nor read it without end, nor open a
// FIFO at all, which would let its writer go on only to break its pipe: the frame loop goes on
// drawing with the last effect that built, a writer keeps waiting, the demo's memory stays where
// it was, and closing the window ends the run with status 0 at once. A demo that blocks fails on
// the waits' deadlines; one that reads without end is killed at a ceiling on its memory, before it
// can take the machine's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/effect_texts.h"
#include "tests/reliability/support/file_opens.h"
#include "tests/reliability/support/memory_ceiling.h"
#include "tests/reliability/support/process_memory.h"
#include "tests/reliability/support/reliability_effects.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

constexpr double mib = 1024.0 * 1024.0;
// Far above what the demo's own allocations add in a few seconds (some tens of MiB with
// AddressSanitizer, whose quarantine keeps freed memory resident); a read without end passes it
// within seconds.
constexpr std::size_t growth_ceiling_bytes = 512u << 20;

struct NotRegularCase {
    const char* name;
    const char* file;     // the effect file that is replaced
    const char* link_to;  // none: a FIFO
    // A writer waits on the FIFO as a shell's `seq 1 100000 > fifo` does: in its open, for a
    // reader. Opening the FIFO would let it go on, and the close right after would break its pipe.
    bool writer_waits = false;
};

void PrintTo(const NotRegularCase& c, std::ostream* out) { *out << c.name; }

// Made beside the file and renamed over it, so that every frame finds the one or the other.
void replace_by_what_is_not_a_regular_file(e2e::DemoRun& run, const NotRegularCase& c) {
    const std::filesystem::path made = run.path(std::string(c.file) + ".made");
    if (c.link_to != nullptr) {
        std::filesystem::create_symlink(c.link_to, made);
    } else if (::mkfifo(made.c_str(), 0644) != 0) {
        throw std::runtime_error("mkfifo: " + std::string(std::strerror(errno)));
    }
    std::filesystem::rename(made, run.path(c.file));
}

test_support::ChildOptions waiting_writer(e2e::DemoRun& run, const char* file) {
    const std::filesystem::path folder = run.path(file).parent_path();
    test_support::ChildOptions options;
    options.program = test_support::find_program("sh");
    options.arguments = {"-c", std::string("seq 1 100000 > ") + file};
    options.working_directory = folder;
    options.stdout_file = folder / "writer.stdout";
    options.stderr_file = folder / "writer.stderr";
    return options;
}

bool shows_the_clock_effect(const e2e::Picture& picture) {
    const e2e::Rgb centre = picture.at(picture.width / 2, picture.height / 2);
    return centre.g < 8 && centre.b > 247;
}

class NotARegularEffectFile : public ::testing::TestWithParam<NotRegularCase> {};

TEST_P(NotARegularEffectFile, TheDemoDrawsOnInBoundedMemoryAndClosingEndsWithStatusZero) {
    const NotRegularCase& c = GetParam();
    e2e::DemoRun run({.files = {{"music.ogg", e2e::quiet_music()},
                                {e2e::vertex_file, e2e::vertex_text()},
                                {e2e::fragment_file, clock_fragment_text()}}});
    FileOpens opens(run.path(frame_marker_file).parent_path());
    ASSERT_TRUE(run.wait_for_output(e2e::progress_lines)) << run.standard_error();
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();
    // The clock effect must be the last that built, so that the window shows frames going on.
    const auto shown = run.wait_for_picture(shows_the_clock_effect);
    ASSERT_TRUE(shown && shows_the_clock_effect(*shown)) << "the clock effect did not show";

    const std::size_t before = resident_bytes(run.pid());
    ASSERT_GT(before, 0u) << "the demo's memory cannot be read";
    MemoryCeiling ceiling(run.pid(), before + growth_ceiling_bytes);
    replace_by_what_is_not_a_regular_file(run, c);
    std::optional<test_support::ChildProcess> writer;
    if (c.writer_waits) writer.emplace(waiting_writer(run, c.file));

    EXPECT_TRUE(keeps_drawing(run, opens, 1500ms)) << "after " << c.file << " was replaced";
    e2e::expect_normal_close(run);
    if (writer) {
        EXPECT_TRUE(writer->running()) << "the writer no longer waits: " << writer->wait(0ms);
    }
    std::cout << c.name << ": resident memory " << before / mib << " MiB before, at most "
              << ceiling.peak_bytes() / mib << " MiB after\n";
    EXPECT_FALSE(ceiling.passed()) << "the demo's memory grew past "
                                   << ceiling.ceiling_bytes() / mib << " MiB; it was killed there";
}

const NotRegularCase not_regular_cases[] = {
    {"AFifoAsTheVertexFileIsNotWaitedOn", e2e::vertex_file, nullptr},
    {"AFifoAsTheFragmentFileIsNotWaitedOn", e2e::fragment_file, nullptr},
    {"AWriterWaitingOnAFifoAsTheVertexFileWaitsOn", e2e::vertex_file, nullptr, true},
    {"AWriterWaitingOnAFifoAsTheFragmentFileWaitsOn", e2e::fragment_file, nullptr, true},
    {"DevZeroAsTheVertexFileIsNotReadWithoutEnd", e2e::vertex_file, "/dev/zero"},
    {"DevZeroAsTheFragmentFileIsNotReadWithoutEnd", e2e::fragment_file, "/dev/zero"},
    {"DevUrandomAsTheVertexFileIsNotReadWithoutEnd", e2e::vertex_file, "/dev/urandom"},
    {"DevUrandomAsTheFragmentFileIsNotReadWithoutEnd", e2e::fragment_file, "/dev/urandom"},
};

INSTANTIATE_TEST_SUITE_P(Reliability, NotARegularEffectFile, ::testing::ValuesIn(not_regular_cases),
                         test_support::CaseName{});

}  // namespace
}  // namespace reliability
