// ondrel_bench_frames: what one frame costs. The host's own frame step runs against the least
// that draws the same picture, on one window and one context, in alternating blocks of frames, so
// that the machine's drift falls on both sides alike. Main thread only.
//
//   ondrel_bench_frames overhead [conditions] --pairs P --frames F
//       P pairs of blocks of F frames each: the baseline and host::run_one_frame, the order
//       turning round every pair, with no effect files in the working directory; then the same
//       against the baseline with the frame's clear added, and P blocks of F frames a side with
//       each step of the frame timed on its own.
//   ondrel_bench_frames reload [conditions] --pairs P --frames F
//       Frames with both effect files present against frames without them, then the parts of a
//       reload one by one: the file reads, the build, the first draw with a new program and the
//       swap of programs. Uses the working directory.
//   ondrel_bench_frames run --side demo|baseline|reload [conditions] --frames F
//       F frames of one kind only, after a few warm-up frames, for callgrind to count.
//
// Conditions, applied before the context is made: "--rast off" sets LP_NO_RAST=1, so that
// llvmpipe skips rasterisation and only the host's and the driver's own cost is left;
// "--shader-cache off" sets MESA_SHADER_CACHE_DISABLE=true, "--shader-cache on" clears it.
#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "bench/baseline_draw.h"
#include "bench/report.h"
#include "bench/stats.h"
#include "platform/clock/wall_clock.h"
#include "platform/files/text_file.h"
#include "platform/gl/frame.h"
#include "platform/runtime/process_runtime.h"
#include "src/effect_program.h"
#include "src/elapsed_time.h"
#include "src/embedded_data.h"
#include "src/frame_loop.h"
#include "src/graphics_stages.h"

namespace bench {

struct Options {
    std::string mode;
    std::string side = "demo";
    bool rasterise = true;
    std::string shader_cache;  // empty: as the environment has it
    int pairs = 10;
    int frames = 100;
};

Options options;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class Work>
double time_ms(Work&& work) {
    const Clock::time_point start = Clock::now();
    work();
    return ms_since(start);
}

// The median frame of a block: the machine is shared, and a frame that another process
// pre-empted says nothing about either side.
template <class Frame>
double median_frame_ms(int frames, Frame&& frame) {
    std::vector<double> times(static_cast<std::size_t>(frames));
    for (double& time : times) time = time_ms(frame);
    return median(times);
}

std::string conditions() {
    const char* threads = std::getenv("LP_NUM_THREADS");
    const char* cache_off = std::getenv("MESA_SHADER_CACHE_DISABLE");
    const bool cache = cache_off == nullptr || std::string(cache_off) != "true";
    return std::string("rasterisation ") + (options.rasterise ? "on" : "off") + ", shader cache " +
           (cache ? "on" : "off") + ", LP_NUM_THREADS " +
           (threads != nullptr ? threads : "default");
}

void print_renderer() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    print_note(std::string("OpenGL: ") + (renderer ? renderer : "?") + ", " +
               (version ? version : "?") + "; swap interval " +
               std::to_string(SDL_GL_GetSwapInterval()));
}

// What the host's start-up stages make for the frame loop, made by those same stages. It stays
// where it was made: the loop's objects refer to its members.
struct DemoObjects {
    gl::Display display = host::build_display(host::make_window_request());
    gl::Texture2d logo = host::make_logo_texture(display);
    gl::VertexBuffer vertices = host::make_vertex_buffer(display);
    gl::IndexBuffer indices = host::make_index_buffer(display);
    gl::Program effect = host::build_builtin_effect(display);
    host::StoredResolution resolution = display.framebuffer_size();
    std::int64_t start_ms = host::whole_milliseconds(wall_clock::now());
    host::FrameLoopObjects objects{display, logo, vertices, indices, effect};

    float global_time() const {
        return host::global_time(start_ms, host::whole_milliseconds(wall_clock::now()));
    }

    void frame() { host::run_one_frame(objects, resolution, start_ms); }
};

void draw_or_fail(DemoObjects& demo, gl::Frame& frame, const gl::Program& program) {
    if (auto drawn =
            frame.draw(demo.vertices, demo.indices, program,
                       host::frame_uniforms(demo.logo, demo.global_time(), demo.resolution));
        !drawn) {
        runtime::raise_fatal("draw: " + drawn.failure().description);
    }
}

void finish_or_fail(gl::Frame& frame) {
    if (auto finished = frame.finish(); !finished) {
        runtime::raise_fatal("finish: " + finished.failure().description);
    }
}

void take_events_or_fail(const gl::Display& display) {
    for (;;) {
        auto taken = display.take_event();
        if (!taken) runtime::raise_fatal("events: " + taken.failure().description);
        if (!taken.value()) return;
    }
}

// One baseline frame; out of line so that callgrind counts it as a whole. Its time counts from
// the demo's start stamp, as the demo's does, so that both sides draw the same pictures and the
// pictures' cost, which changes as the camera circles, falls on both alike.
[[gnu::noinline]] void baseline_frame(const BaselineDraw& draw, SDL_Window* window,
                                      const DemoObjects& demo, bool clear = false) {
    if (clear) glClear(GL_COLOR_BUFFER_BIT);
    draw.draw(demo.global_time(), static_cast<float>(demo.resolution.width),
              static_cast<float>(demo.resolution.height));
    SDL_GL_SwapWindow(window);
}

BaselineDraw make_baseline() {
    std::string failure;
    std::optional<BaselineDraw> made = BaselineDraw::make(failure);
    if (!made) runtime::raise_fatal("baseline: " + failure);
    return std::move(*made);
}

// Both sides on the demo's window and context.
struct Sides {
    DemoObjects demo;
    BaselineDraw baseline = make_baseline();
    SDL_Window* window = SDL_GL_GetCurrentWindow();

    double demo_block(int frames) {
        return median_frame_ms(frames, [&] { demo.frame(); });
    }

    double baseline_block(int frames, bool clear = false) {
        baseline.bind(demo.logo.name());
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        return median_frame_ms(frames, [&] { baseline_frame(baseline, window, demo, clear); });
    }
};

struct Interleaved {
    std::vector<double> a, b;              // per block
    std::vector<double> ratios, excesses;  // b over a, and b minus a, per pair
};

// Pairs of blocks, A then B on even pairs and B then A on odd ones, after one warm-up pair.
Interleaved interleave(int pairs, const std::function<double()>& a,
                       const std::function<double()>& b) {
    a();
    b();
    Interleaved result;
    for (int pair = 0; pair < pairs; ++pair) {
        double time_a = 0, time_b = 0;
        if (pair % 2 == 0) {
            time_a = a();
            time_b = b();
        } else {
            time_b = b();
            time_a = a();
        }
        result.a.push_back(time_a);
        result.b.push_back(time_b);
        result.ratios.push_back(time_b / time_a);
        result.excesses.push_back(time_b - time_a);
    }
    return result;
}

std::string counts() {
    return std::to_string(options.pairs) + (options.pairs == 1 ? " pair" : " pairs") +
           " of blocks of " + std::to_string(options.frames) +
           (options.frames == 1 ? " frame" : " frames");
}

// A difference in microseconds a frame, with its sign.
std::string excess_us(double ms) {
    std::string text = ms >= 0 ? "+" : "";
    text += fixed(ms * 1000.0, 1);
    text += " µs a frame";
    return text;
}

// The frame's steps one by one, in the frame loop's order, against the baseline's two: where the
// gap between the sides falls. The first call after a swap waits for the driver's previous
// frame, so the baseline's draw and the demo's clear carry that wait alike.
void print_frame_steps(Sides& sides, int blocks, int frames) {
    DemoObjects& demo = sides.demo;
    enum Step { reload, begin_and_clear, draw, finish, events, base_draw, base_swap, steps };
    std::vector<double> times[steps];
    Clock::time_point stamp;
    auto lap = [&](Step step) {
        const Clock::time_point now = Clock::now();
        times[step].push_back(std::chrono::duration<double, std::micro>(now - stamp).count());
        stamp = now;
    };
    for (int block = 0; block < blocks; ++block) {
        for (int i = 0; i < frames; ++i) {
            stamp = Clock::now();
            host::reload_effect(demo.display, demo.effect);
            lap(reload);
            gl::Frame frame = demo.display.begin_frame();
            frame.clear_colour(0.0f, 0.0f, 0.0f, 1.0f);
            lap(begin_and_clear);
            draw_or_fail(demo, frame, demo.effect);
            lap(draw);
            finish_or_fail(frame);
            lap(finish);
            take_events_or_fail(demo.display);
            lap(events);
        }
        sides.baseline.bind(demo.logo.name());
        for (int i = 0; i < frames; ++i) {
            stamp = Clock::now();
            sides.baseline.draw(demo.global_time(), static_cast<float>(demo.resolution.width),
                                static_cast<float>(demo.resolution.height));
            lap(base_draw);
            SDL_GL_SwapWindow(sides.window);
            lap(base_swap);
        }
    }
    auto us = [&](Step step) { return fixed(median(times[step]), 1); };
    print_row({"Host frame by step, " + conditions() + " (median µs of each step; " +
                   std::to_string(blocks * frames) +
                   " frames a side): effect reload (the failing open of \"effect1.vert\") / "
                   "begin and clear / draw / finish / take events; baseline: draw / swap",
               us(reload) + " / " + us(begin_and_clear) + " / " + us(draw) + " / " + us(finish) +
                   " / " + us(events),
               us(base_draw) + " / " + us(base_swap), "", "", ""});
}

void run_overhead() {
    Sides sides;
    print_renderer();
    const Interleaved times = interleave(
        options.pairs, [&] { return sides.baseline_block(options.frames); },
        [&] { return sides.demo_block(options.frames); });
    const double target = options.rasterise ? 1.005 : 1.02;
    const host::StoredResolution size = sides.demo.resolution;
    print_row({"Host overhead per frame, " + std::to_string(size.width) + "x" +
                   std::to_string(size.height) + ", " + conditions() + " (median ms a frame; " +
                   counts() + ")",
               fixed(median(times.b), 4), fixed(median(times.a), 4),
               spread(times.ratios) + "; " + excess_us(median(times.excesses)),
               "≤ " + fixed(target, 3), judge(times.ratios, target)});

    // The frame must clear before it draws, which the least drawing of the picture need not:
    // how much of the gap is the driver's clear alone.
    const Interleaved cleared = interleave(
        options.pairs, [&] { return sides.baseline_block(options.frames, true); },
        [&] { return sides.demo_block(options.frames); });
    print_row(
        {"Host overhead per frame, the same, against the baseline with the frame's clear "
         "added (one glClear of the colour buffer before its draw)",
         fixed(median(cleared.b), 4), fixed(median(cleared.a), 4),
         spread(cleared.ratios) + "; " + excess_us(median(cleared.excesses)), "", ""});
    print_frame_steps(sides, options.pairs, options.frames);
}

void write_file(const char* path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The built-in texts as the two effect files, which appear and disappear by renaming, so that a
// frame sees them whole or not at all.
struct EffectFiles {
    EffectFiles() {
        write_file("effect1.vert.away", embedded::effect_vertex_text());
        write_file("effect1.frag.away", embedded::effect_fragment_text());
    }
    ~EffectFiles() {
        hide();
        std::remove("effect1.vert.away");
        std::remove("effect1.frag.away");
    }
    void show() {
        std::rename("effect1.vert.away", host::effect_vertex_path);
        std::rename("effect1.frag.away", host::effect_fragment_path);
    }
    void hide() {
        std::rename(host::effect_vertex_path, "effect1.vert.away");
        std::rename(host::effect_fragment_path, "effect1.frag.away");
    }
};

// One frame with the given program, its draw and finish timed.
double draw_and_finish_ms(DemoObjects& demo, const gl::Program& program) {
    gl::Frame frame = demo.display.begin_frame();
    frame.clear_colour(0.0f, 0.0f, 0.0f, 1.0f);
    return time_ms([&] {
        draw_or_fail(demo, frame, program);
        finish_or_fail(frame);
    });
}

struct ReloadParts {
    std::vector<double> reads, builds, first_draws, used_draws, swaps;
};

// Each part of a reload on its own, through the same calls as the reload makes: read_text_file
// twice, gl::Program::build, a first draw with the new program against a draw with one that has
// drawn before, and the move of the new program over the current one.
ReloadParts measure_reload_parts(DemoObjects& demo, int times) {
    ReloadParts parts;
    for (int i = 0; i < times; ++i) {
        Result<std::string> vertex = Failure{};
        Result<std::string> fragment = Failure{};
        parts.reads.push_back(time_ms([&] {
            vertex = files::read_text_file(host::effect_vertex_path);
            fragment = files::read_text_file(host::effect_fragment_path);
        }));
        if (!vertex || !fragment) runtime::raise_fatal("the effect files did not read");

        std::optional<gl::Program> built;
        parts.builds.push_back(time_ms([&] {
            auto program = gl::Program::build(
                demo.display, host::effect_build_request(vertex.value(), fragment.value()));
            if (program) built.emplace(std::move(program).value());
        }));
        if (!built) runtime::raise_fatal("the effect files did not build");

        // In the order of the frame loop: the current program has drawn the frame before and is
        // still bound when the new one replaces it, so the driver frees it at the next draw's
        // change of program, and that falls in the first draw.
        parts.used_draws.push_back(draw_and_finish_ms(demo, demo.effect));
        parts.swaps.push_back(time_ms([&] { demo.effect = std::move(*built); }));
        parts.first_draws.push_back(draw_and_finish_ms(demo, demo.effect));
    }
    return parts;
}

void run_reload() {
    DemoObjects demo;
    EffectFiles files;
    auto frames_ms = [&](bool with_files) {
        if (with_files) files.show();
        const double ms = median_frame_ms(options.frames, [&] { demo.frame(); });
        if (with_files) files.hide();
        return ms;
    };
    const Interleaved frames = interleave(
        options.pairs, [&] { return frames_ms(false); }, [&] { return frames_ms(true); });
    files.show();
    const ReloadParts parts = measure_reload_parts(demo, options.pairs);
    files.hide();

    const double reload_ms = median(frames.excesses);
    const double read_ms = median(parts.reads);
    const double swap_ms = median(parts.swaps);
    const double host_ms = read_ms + swap_ms;
    const double share = host_ms / reload_ms * 100.0;

    print_row({"Effect reload, " + conditions() +
                   ": a frame with both effect files against one without (median ms a frame; " +
                   counts() + ")",
               fixed(median(frames.b), 3), fixed(median(frames.a), 3),
               spread(frames.ratios) + "; the reload costs " + fixed(reload_ms, 3) + " ms", "",
               ""});
    print_row({"Effect reload, " + conditions() + ", its parts (median ms of " +
                   std::to_string(options.pairs) +
                   "): file reads / compile, link and reflection "
                   "(gl::Program::build) / the driver's first draw with the new program (beyond a "
                   "draw with a used one; it includes the driver's freeing of the old program, "
                   "still bound when it was deleted) / swap of programs",
               fixed(read_ms, 3) + " / " + fixed(median(parts.builds), 3) + " / " +
                   fixed(median(parts.first_draws) - median(parts.used_draws), 3) + " / " +
                   fixed(swap_ms, 3),
               "", "", "", ""});
    print_row({"Effect reload, " + conditions() +
                   ", the host's own share: file reads + swap of "
                   "programs, of the reload's cost (the reflection is too small to time apart "
                   "from the driver's compile and link: see the reload's instructions)",
               fixed(host_ms, 3) + " ms", fixed(reload_ms, 3) + " ms", fixed(share, 2) + " %",
               "< 2 %", verdict(share < 2.0)});
}

// Runs the frames that callgrind counts, after warm-up frames whose first draws have the driver
// compile its code for the program. With --instr-atstart=no, callgrind instruments only these,
// so that the start-up before them runs many times faster; collected with --toggle-collect on
// host::run_one_frame or bench::baseline_frame, they count without the timing around them.
template <class Frames>
void instrumented(Frames&& frames) {
    CALLGRIND_START_INSTRUMENTATION;
    frames();
    CALLGRIND_STOP_INSTRUMENTATION;
}

void run_one_side() {
    Sides sides;
    constexpr int warm_up_frames = 10;
    if (options.side == "baseline") {
        sides.baseline_block(warm_up_frames);
        instrumented([&] { sides.baseline_block(options.frames); });
        return;
    }
    std::optional<EffectFiles> files;
    if (options.side == "reload") {
        files.emplace();
        files->show();
    }
    sides.demo_block(warm_up_frames);
    instrumented([&] { sides.demo_block(options.frames); });
}

bool parse(int argc, char** argv) {
    if (argc < 2 || (argc % 2) != 0) return false;
    options.mode = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--rast") {
            options.rasterise = value != "off";
        } else if (name == "--shader-cache") {
            options.shader_cache = value;
        } else if (name == "--pairs") {
            options.pairs = std::atoi(value.c_str());
        } else if (name == "--frames") {
            options.frames = std::atoi(value.c_str());
        } else if (name == "--side") {
            options.side = value;
        } else {
            return false;
        }
    }
    return options.pairs >= 1 && options.frames >= 1 &&
           (options.mode == "overhead" || options.mode == "reload" || options.mode == "run");
}

void apply_conditions() {
    if (options.rasterise) {
        unsetenv("LP_NO_RAST");
    } else {
        setenv("LP_NO_RAST", "1", 1);
    }
    if (options.shader_cache == "off") setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    if (options.shader_cache == "on") unsetenv("MESA_SHADER_CACHE_DISABLE");
}

void run() {
    if (options.mode == "overhead") {
        run_overhead();
    } else if (options.mode == "reload") {
        run_reload();
    } else {
        run_one_side();
    }
}

}  // namespace bench

int main(int argc, char** argv) {
    if (!bench::parse(argc, argv)) {
        std::fprintf(stderr,
                     "usage: %s overhead|reload|run [--rast off|on] [--shader-cache off|on] "
                     "[--pairs P] [--frames F] [--side demo|baseline|reload]\n",
                     argv[0]);
        return 2;
    }
    bench::apply_conditions();
    return runtime::run_main(bench::run);
}
