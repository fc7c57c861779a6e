// The effect reload run for many frames in one process, as the frame loop runs it: both effect
// files valid and their fragment text alternating between two flat colours, and the same with a
// text that does not compile on every third frame. Resident memory must level off (its growth
// over the second half of the frames is reported), exactly one program and no shader may be left
// alive, no GL error may be pending, and the window must show the last text that built.
// ONDREL_RELIABILITY_SOAK_FRAMES sets the count of frames (scripts/reliability-long.sh runs
// 10,000; CI runs 1,000).
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/wall_clock.h"
#include "src/effect_program.h"
#include "src/elapsed_time.h"
#include "src/frame_loop.h"
#include "src/graphics_stages.h"
#include "tests/e2e/support/effect_texts.h"
#include "tests/reliability/support/live_gl_objects.h"
#include "tests/reliability/support/long_run_count.h"
#include "tests/reliability/support/process_memory.h"
#include "tests/reliability/support/reliability_effects.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_directory.h"

namespace reliability {
namespace {

constexpr int ci_frames = 1000;
constexpr double mib = 1024.0 * 1024.0;
// Far above what allocator noise gives over the second half (well under 1 MiB), far below
// what keeping each frame's program, its shaders or its driver variants would add.
constexpr double growth_limit_mib = 4.0;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed memory back in its quarantine, so resident memory grows by
// design there: the figure is reported and not judged.
constexpr bool judge_memory = false;
#else
constexpr bool judge_memory = true;
#endif

struct SoakCase {
    const char* name;
    int broken_every;  // 0: every text builds
};

void PrintTo(const SoakCase& c, std::ostream* out) { *out << c.name; }

// The reload reads the effect files by relative names, from the working directory.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const std::filesystem::path& path)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }

  private:
    std::filesystem::path previous_;
};

// One more frame with the current program, read back before it is presented: the colour that
// the program paints.
e2e::Rgb drawn_centre(const host::FrameLoopObjects& objects) {
    gl::Frame frame = objects.display.begin_frame();
    frame.clear_colour(0.0f, 0.0f, 0.0f, 1.0f);
    unsigned char pixel[4] = {};
    if (frame.draw(objects.vertices, objects.indices, objects.effect, {})) {
        const shell::FramebufferSize size = frame.size();
        glReadPixels(static_cast<GLint>(size.width / 2), static_cast<GLint>(size.height / 2), 1, 1,
                     GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    (void)frame.finish();
    return {pixel[0], pixel[1], pixel[2]};
}

class ReloadSoak : public ::testing::TestWithParam<SoakCase> {};

TEST_P(ReloadSoak, MemoryLevelsOffAndOneProgramIsLeftWithNoErrorPending) {
    const SoakCase& c = GetParam();
    const int frames = long_run_count("ONDREL_RELIABILITY_SOAK_FRAMES", ci_frames);
    test_support::ScratchDirectory scratch("reload-soak");
    WorkingDirectory inside(scratch.path());

    auto built = gl::Display::build(host::make_window_request(), gl::DebugOutput::off);
    ASSERT_TRUE(built) << "no display (run under scripts/with-test-services.sh): "
                       << built.failure().description;
    gl::Display& display = built.value();
    gl::Texture2d logo = host::make_logo_texture(display);
    gl::VertexBuffer vertices = host::make_vertex_buffer(display);
    gl::IndexBuffer indices = host::make_index_buffer(display);
    gl::Program effect = host::build_builtin_effect(display);
    host::FrameLoopObjects objects{display, logo, vertices, indices, effect};
    host::StoredResolution resolution = display.framebuffer_size();
    const std::int64_t start_ms = host::whole_milliseconds(wall_clock::now());

    const std::string texts[2] = {e2e::flat_fragment_text(e2e::colour_a),
                                  e2e::flat_fragment_text(e2e::colour_b)};
    const e2e::Rgb colours[2] = {e2e::colour_a, e2e::colour_b};
    test_support::write_file(e2e::vertex_file, e2e::vertex_text());

    unsigned int highest_name = effect.name();
    int built_count = 0;
    int unexpected = 0;
    std::optional<int> first_unexpected;
    std::optional<e2e::Rgb> last_built;
    std::vector<std::size_t> resident;  // at every tenth of the run, the start included
    const std::size_t at_start = resident_bytes();
    std::size_t at_half = at_start;
    const auto began = std::chrono::steady_clock::now();

    for (int frame = 0; frame < frames; ++frame) {
        const bool broken = c.broken_every > 0 && frame % c.broken_every == c.broken_every - 1;
        const int which = built_count % 2;
        test_support::write_file(e2e::fragment_file,
                                 broken ? broken_fragment_text() : texts[which]);

        const unsigned int before = effect.name();
        ASSERT_EQ(host::run_one_frame(objects, resolution, start_ms), host::AfterEvents::next_frame)
            << "the window was closed at frame " << frame;
        // A build that took replaced the program; a text that failed left it in place.
        const bool replaced = effect.name() != before;
        if (replaced == broken) {
            ++unexpected;
            if (!first_unexpected) first_unexpected = frame;
        }
        if (!broken) {
            ++built_count;
            last_built = colours[which];
        }
        highest_name = std::max(highest_name, effect.name());
        if (frame == frames / 2) at_half = resident_bytes();
        if (frame % std::max(1, frames / 10) == 0) resident.push_back(resident_bytes());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::size_t at_end = resident_bytes();

    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Shader objects take names too; a margin past the highest program name covers the last
    // build's shaders.
    const LiveGlObjects live = live_gl_objects(highest_name + 64);
    EXPECT_EQ(live.programs, 1);
    EXPECT_EQ(live.shaders, 0);
    EXPECT_EQ(unexpected, 0) << "first at frame " << first_unexpected.value_or(-1);
    ASSERT_TRUE(last_built);
    const e2e::Rgb shown = drawn_centre(objects);
    EXPECT_TRUE(e2e::near(shown, *last_built)) << "the window shows " << shown;

    const double growth = (static_cast<double>(at_end) - static_cast<double>(at_half)) / mib;
    std::cout << c.name << ": " << frames << " frames in " << seconds << " s (" << frames / seconds
              << " per second); resident memory " << at_start / mib << " MiB at the start, "
              << at_half / mib << " MiB at the half, " << at_end / mib
              << " MiB at the end: growth over the second half " << growth * 1024 << " KiB\n"
              << "  resident MiB at each tenth:";
    for (std::size_t bytes : resident) std::cout << " " << static_cast<int>(bytes / mib);
    std::cout << "\n";
    RecordProperty("frames", frames);
    RecordProperty("growth_over_second_half_kib", static_cast<int>(growth * 1024));
    if (judge_memory) {
        EXPECT_LT(growth, growth_limit_mib) << "resident memory does not level off";
    }
}

const SoakCase soak_cases[] = {
    {"EveryTextBuildsAndTheTwoAlternate", 0},
    {"EveryThirdTextDoesNotCompile", 3},
};

INSTANTIATE_TEST_SUITE_P(Reliability, ReloadSoak, ::testing::ValuesIn(soak_cases),
                         test_support::CaseName{});

}  // namespace
}  // namespace reliability
