// ondrel_bench_runs: the figures that need whole processes. It starts the demo (build/src/ondrel)
// and its start-up baseline (ondrel_bench_startup_baseline) in turns, with the probe preloaded,
// stamps each progress line as it arrives on the pipe, and closes the demo's window as a user
// would (tools/close_window). Needs an X display and a sound server. Single-threaded.
//
//   ondrel_bench_runs startup TOOLS MUSIC WORK PAIRS SECONDS
//       Process start to the first presented frame, with Mesa's shader cache off and then on
//       (a cache of the run's own, warmed first), PAIRS pairs each; the demo's time by stage;
//       and the peak resident memory of each side after SECONDS of frames.
//   ondrel_bench_runs soak TOOLS MUSIC WORK SECONDS CONTROL_SECONDS
//       The sound server's underflows on the demo's stream while it plays MUSIC for SECONDS with
//       both effect files present, so that every frame rebuilds the effect, against a run of
//       CONTROL_SECONDS without them; and the audio thread's CPU time in both.
//
// TOOLS is a file of NAME=path lines: demo, baseline, probe, close_window.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/probed_run.h"
#include "bench/report.h"
#include "bench/stats.h"
#include "src/embedded_data.h"
#include "src/progress.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t ms = 1000000;
constexpr std::int64_t second = 1000 * ms;
constexpr const char* window_title = "ondrel window";

struct Tools {
    std::string demo, baseline, probe, close_window;
};

std::optional<Tools> read_tools(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, std::string> found;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) found[line.substr(0, equals)] = line.substr(equals + 1);
    }
    Tools tools{found["demo"], found["baseline"], found["probe"], found["close_window"]};
    if (tools.demo.empty() || tools.baseline.empty() || tools.probe.empty() ||
        tools.close_window.empty()) {
        return std::nullopt;
    }
    return tools;
}

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "ondrel_bench_runs: %s\n", what.c_str());
    std::exit(1);
}

std::string text_of(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A working directory holding the music as "music.ogg" and, when asked, both effect files with
// the built-in texts, so that every frame rebuilds the effect.
fs::path make_directory(const fs::path& path, const std::string& music, bool effect_files) {
    fs::remove_all(path);
    fs::create_directories(path);
    if (!music.empty()) fs::copy_file(music, path / "music.ogg");
    if (effect_files) {
        std::ofstream(path / "effect1.vert", std::ios::binary) << embedded::effect_vertex_text();
        std::ofstream(path / "effect1.frag", std::ios::binary) << embedded::effect_fragment_text();
    }
    return path;
}

// Asks the demo's window to close, as a window manager's close button does; the window may not
// be mapped yet at the first try. The tool's output goes beside the run's own, in directory.
void close_demo_window(const Tools& tools, const fs::path& directory) {
    test_support::ChildOptions options;
    options.program = tools.close_window;
    options.arguments = {window_title};
    options.working_directory = directory;
    options.stdout_file = directory / "close_window.out";
    options.stderr_file = directory / "close_window.err";
    for (int attempt = 0; attempt < 50; ++attempt) {
        try {
            if (test_support::ChildProcess(options).wait(std::chrono::seconds(30)).is(0)) return;
        } catch (const std::runtime_error& error) {
            broken(error.what());
        }
        ::usleep(100000);
    }
    broken("the demo's window could not be asked to close: " +
           test_support::read_file(options.stderr_file));
}

struct Run {
    std::int64_t first_frame_ns = 0;     // from process start to the first presented frame
    std::vector<std::int64_t> lines_ns;  // each progress line's arrival, from process start
    long peak_rss_kib = 0;
};

const std::vector<std::string>& progress_lines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> texts;
        for (const char* line :
             {host::progress::init, host::progress::audio, host::progress::gfx,
              host::progress::display, host::progress::textures, host::progress::buffers,
              host::progress::shaders, host::progress::dimensions, host::progress::start,
              host::progress::mainloop}) {
            texts.emplace_back(line, std::string_view(line).size() - 1);
        }
        return texts;
    }();
    return lines;
}

// A process of the run that has presented its first frame.
struct Started {
    ProbedRun child;
    std::int64_t presented_ns;
    std::string name;
    fs::path directory, stderr_path;
};

using Environment = std::vector<test_support::EnvironmentChange>;

ProbedRun start(const ChildSpec& spec) {
    try {
        return ProbedRun(spec);
    } catch (const std::runtime_error& error) {
        broken(error.what());
    }
}

Started start_until_presented(const Tools& tools, std::vector<std::string> argv,
                              const fs::path& directory, Environment environment) {
    ChildSpec spec;
    spec.argv = std::move(argv);
    spec.directory = directory;
    spec.environment = std::move(environment);
    spec.probe = tools.probe;
    spec.stderr_path = (directory / "stderr.txt").string();
    ProbedRun child = start(spec);
    child.pump(monotonic_ns() + 120 * second,
               [&] { return child.first_probe("presented").has_value(); });
    const std::optional<std::int64_t> presented = child.first_probe("presented");
    if (!presented) broken(spec.argv[0] + " presented no frame: " + text_of(spec.stderr_path));
    return Started{std::move(child), *presented, spec.argv[0], directory, spec.stderr_path};
}

// Closes the demo's window (the baseline ends by itself), waits for the end and checks that
// it ended well; yields the peak resident memory.
long end_run(Started& started, const Tools& tools, bool close_window) {
    if (close_window) close_demo_window(tools, started.directory);
    const test_support::ExitStatus status = started.child.wait(monotonic_ns() + 30 * second);
    if (!status.is(0)) {
        std::ostringstream ended;
        ended << status;
        broken(started.name + " ended with " + ended.str() + ": " + text_of(started.stderr_path));
    }
    return started.child.peak_resident_kib();
}

// Starts one side, waits for its first frame and lets it draw for the given time. A baseline
// option goes to the baseline's command line.
Run run_once(const Tools& tools, bool demo, const fs::path& directory,
             const Environment& environment, double seconds,
             const std::string& baseline_option = "") {
    std::vector<std::string> argv = {tools.demo};
    if (!demo) argv = {tools.baseline, std::to_string(seconds)};
    if (!demo && !baseline_option.empty()) argv.push_back(baseline_option);
    Started started = start_until_presented(tools, argv, directory, environment);
    ProbedRun& child = started.child;
    child.pump_until(started.presented_ns + static_cast<std::int64_t>(seconds * second));

    Run run;
    run.peak_rss_kib = end_run(started, tools, demo);
    run.first_frame_ns = started.presented_ns - child.started_ns();
    for (const StampedLine& line : child.output()) {
        run.lines_ns.push_back(line.ns - child.started_ns());
    }
    if (demo) {
        std::vector<std::string> texts;
        for (const StampedLine& line : child.output()) texts.push_back(line.text);
        if (texts != progress_lines()) broken("the demo's standard output is not the ten lines");
    }
    return run;
}

double to_ms(std::int64_t ns) { return static_cast<double>(ns) / static_cast<double>(ms); }

struct SideRuns {
    std::vector<Run> demo, baseline;
    std::vector<double> ratios;
};

SideRuns run_pairs(const Tools& tools, const fs::path& work, const std::string& music,
                   const Environment& environment, int pairs, double seconds,
                   const std::string& baseline_option = "") {
    const fs::path demo_dir = make_directory(work / "demo", music, false);
    const fs::path baseline_dir = make_directory(work / "baseline", "", false);
    // One of each first: it fills the page cache and, where it is on, the shader cache.
    run_once(tools, true, demo_dir, environment, seconds);
    run_once(tools, false, baseline_dir, environment, seconds, baseline_option);
    SideRuns runs;
    for (int pair = 0; pair < pairs; ++pair) {
        const bool demo_first = pair % 2 == 1;
        if (demo_first) runs.demo.push_back(run_once(tools, true, demo_dir, environment, seconds));
        runs.baseline.push_back(
            run_once(tools, false, baseline_dir, environment, seconds, baseline_option));
        if (!demo_first) runs.demo.push_back(run_once(tools, true, demo_dir, environment, seconds));
        runs.ratios.push_back(static_cast<double>(runs.demo.back().first_frame_ns) /
                              static_cast<double>(runs.baseline.back().first_frame_ns));
    }
    return runs;
}

std::vector<double> first_frames_ms(const std::vector<Run>& runs) {
    std::vector<double> times;
    for (const Run& run : runs) times.push_back(to_ms(run.first_frame_ns));
    return times;
}

// The median time of each stage of the demo's start-up: from process start to the first line,
// from each line to the next, and from the last line to the first presented frame.
std::vector<double> stage_medians(const std::vector<Run>& runs) {
    const std::size_t lines = progress_lines().size();
    std::vector<double> medians;
    for (std::size_t stage = 0; stage <= lines; ++stage) {
        std::vector<double> times;
        for (const Run& run : runs) {
            const std::int64_t begin = stage == 0 ? 0 : run.lines_ns[stage - 1];
            const std::int64_t end = stage == lines ? run.first_frame_ns : run.lines_ns[stage];
            times.push_back(to_ms(end - begin));
        }
        medians.push_back(median(times));
    }
    return medians;
}

std::string stage_name(std::size_t stage) {
    const std::vector<std::string>& lines = progress_lines();
    if (stage == 0) return "process start to \"" + lines[0] + "\"";
    if (stage == lines.size()) return "\"" + lines.back() + "\" to the first presented frame";
    return "\"" + lines[stage - 1] + "\" to \"" + lines[stage] + "\"";
}

std::vector<double> peak_rss_mib(const std::vector<Run>& runs) {
    std::vector<double> sizes;
    for (const Run& run : runs) sizes.push_back(static_cast<double>(run.peak_rss_kib) / 1024.0);
    return sizes;
}

int run_startup(const Tools& tools, const std::string& music, const fs::path& work, int pairs,
                double seconds) {
    const std::string cache_dir = (work / "mesa-shader-cache").string();
    fs::remove_all(cache_dir);
    const SideRuns cold = run_pairs(tools, work / "cache-off", music,
                                    {{"MESA_SHADER_CACHE_DISABLE", "true"}}, pairs, seconds);
    const SideRuns warm = run_pairs(tools, work / "cache-on", music,
                                    {{"MESA_SHADER_CACHE_DIR", cache_dir}}, pairs, seconds);

    const std::string counts =
        std::to_string(pairs) + (pairs == 1 ? " pair" : " pairs") + " of processes";
    for (const auto& [runs, name, target] :
         {std::tuple{&cold, "off", true}, std::tuple{&warm, "on (warmed first)", false}}) {
        print_row({std::string("Start-up, process start to the first presented frame, Mesa's "
                               "shader cache ") +
                       name + " (median ms; " + counts + ")",
                   fixed(median(first_frames_ms(runs->demo)), 1),
                   fixed(median(first_frames_ms(runs->baseline)), 1), spread(runs->ratios),
                   target ? "≤ 1.05" : "", target ? judge(runs->ratios, 1.05) : ""});
    }
    // The logo's texture must have its mipmaps made by OpenGL, which the least start-up need not
    // do: how much of the gap is that alone.
    const SideRuns logo =
        run_pairs(tools, work / "cache-off-logo", music, {{"MESA_SHADER_CACHE_DISABLE", "true"}},
                  pairs, seconds, "--mipmapped-logo");
    print_row(
        {"Start-up, the same with the shader cache off, against the baseline that also makes "
         "a texture of the logo's size with OpenGL's mipmap generation (median ms; " +
             counts + ")",
         fixed(median(first_frames_ms(logo.demo)), 1),
         fixed(median(first_frames_ms(logo.baseline)), 1), spread(logo.ratios), "", ""});
    const std::vector<double> cold_stages = stage_medians(cold.demo);
    const std::vector<double> warm_stages = stage_medians(warm.demo);
    for (std::size_t stage = 0; stage < cold_stages.size(); ++stage) {
        print_row({"Start-up stage " + stage_name(stage) + " (median ms, shader cache off / on)",
                   fixed(cold_stages[stage], 1) + " / " + fixed(warm_stages[stage], 1), "", "", "",
                   ""});
    }

    std::vector<double> demo_rss = peak_rss_mib(cold.demo),
                        baseline_rss = peak_rss_mib(cold.baseline);
    for (double size : peak_rss_mib(warm.demo)) demo_rss.push_back(size);
    for (double size : peak_rss_mib(warm.baseline)) baseline_rss.push_back(size);
    const double extra = median(demo_rss) - median(baseline_rss);
    print_row({"Peak resident memory after " + fixed(seconds, 1) + " s of frames (median MiB of " +
                   std::to_string(demo_rss.size()) + " runs a side, music decoder included)",
               fixed(median(demo_rss), 1), fixed(median(baseline_rss), 1),
               "+" + fixed(extra, 1) + " MiB", "≤ +24 MiB", verdict(extra <= 24.0)});
    return 0;
}

// CPU time that the process's threads whose names begin with prefix have used, from the
// scheduler's own count.
std::int64_t thread_cpu_ns(pid_t pid, const std::string& prefix) {
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::int64_t total = 0;
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator(tasks, error)) {
        std::string name = text_of(task.path() / "comm");
        if (!name.starts_with(prefix)) continue;
        std::ifstream schedstat(task.path() / "schedstat");
        std::int64_t on_cpu = 0;
        schedstat >> on_cpu;
        total += on_cpu;
    }
    return total;
}

struct Soak {
    std::size_t underflows = 0;
    std::string underflow_times;  // seconds from process start, for the note
    double audio_cpu_percent = 0;
    double frames_per_second = 0;
};

// The probe reports the swaps so far once a second; the last report against the first frame.
double frame_rate(const ProbedRun& child) {
    std::optional<std::int64_t> first = child.first_probe("presented");
    std::int64_t last_ns = 0, last_count = 0;
    for (const StampedLine& line : child.probe_lines()) {
        if (!line.text.starts_with("swaps ")) continue;
        last_ns = line.ns;
        last_count = std::stoll(line.text.substr(6));
    }
    if (!first || last_count == 0) return 0.0;
    return static_cast<double>(last_count - 1) / (to_ms(last_ns - *first) / 1000.0);
}

Soak soak_once(const Tools& tools, const fs::path& directory, const fs::path& cache, bool rasterise,
               double seconds) {
    Environment environment = {{"MESA_SHADER_CACHE_DIR", cache.string()}};
    if (!rasterise) environment.push_back({"LP_NO_RAST", "1"});
    Started started = start_until_presented(tools, {tools.demo}, directory, environment);
    ProbedRun& child = started.child;

    // The audio thread's share is taken from the first frame on, when the music plays.
    const std::int64_t cpu_begin = thread_cpu_ns(child.pid(), "SDLAudio");
    const std::int64_t wall_begin = monotonic_ns();
    child.pump_until(started.presented_ns + static_cast<std::int64_t>(seconds * second));
    const std::int64_t cpu_end = thread_cpu_ns(child.pid(), "SDLAudio");
    const std::int64_t wall_end = monotonic_ns();
    end_run(started, tools, true);

    Soak soak;
    soak.underflows = child.probe_count("underflow");
    for (const StampedLine& line : child.probe_lines()) {
        if (!line.text.starts_with("underflow ")) continue;
        const std::int64_t at = std::stoll(line.text.substr(10)) - child.started_ns();
        soak.underflow_times += (soak.underflow_times.empty() ? "" : ", ") +
                                fixed(static_cast<double>(at) / second, 2) + " s";
    }
    soak.audio_cpu_percent = static_cast<double>(cpu_end - cpu_begin) /
                             static_cast<double>(wall_end - wall_begin) * 100.0;
    soak.frames_per_second = frame_rate(child);
    return soak;
}

int run_soak(const Tools& tools, const std::string& music, const fs::path& work, double seconds,
             double control_seconds) {
    const fs::path cache = work / "mesa-shader-cache";
    const fs::path plain = make_directory(work / "control", music, false);
    const Soak rebuilding =
        soak_once(tools, make_directory(work / "rebuild", music, true), cache, true, seconds);
    const Soak control = soak_once(tools, plain, cache, true, control_seconds);
    // Without rasterisation llvmpipe's threads leave the processors free: this run tells the
    // demo's own load from the machine's.
    const Soak idle = soak_once(tools, plain, cache, false, control_seconds);

    print_row({"Device underruns (the sound server's underflows on the demo's stream) during " +
                   fixed(seconds, 0) +
                   " s of play with the effect rebuilt every frame; "
                   "baselines: " +
                   fixed(control_seconds, 0) +
                   " s without effect files, with "
                   "rasterisation and without it (LP_NO_RAST=1)",
               std::to_string(rebuilding.underflows), std::to_string(control.underflows),
               "without rasterisation: " + std::to_string(idle.underflows), "none",
               verdict(rebuilding.underflows == 0)});
    for (const auto& [soak, name] :
         {std::pair{&rebuilding, "rebuilding"}, std::pair{&control, "baseline"},
          std::pair{&idle, "unrasterised baseline"}}) {
        if (soak->underflows > 0) {
            print_note(std::string("underflows of the ") + name +
                       " run, from process start: " + soak->underflow_times);
        }
    }
    print_row(
        {"Frames a second in those runs (each frame with both effect files rebuilds the "
         "effect)",
         fixed(rebuilding.frames_per_second, 1), fixed(control.frames_per_second, 1),
         "without rasterisation: " + fixed(idle.frames_per_second, 1), "", ""});
    print_row(
        {"The demo's audio thread (SDL's, which decodes, converts and mixes, and drives the "
         "PulseAudio stream) in those runs, % of one core",
         fixed(rebuilding.audio_cpu_percent, 3), fixed(control.audio_cpu_percent, 3),
         "without rasterisation: " + fixed(idle.audio_cpu_percent, 3), "< 1 %",
         verdict(std::max({rebuilding.audio_cpu_percent, control.audio_cpu_percent,
                           idle.audio_cpu_percent}) < 1.0)});
    return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "startup" || mode == "soak") && argc == 7)) {
        std::fprintf(stderr,
                     "usage: %s startup TOOLS MUSIC WORK PAIRS SECONDS\n"
                     "       %s soak TOOLS MUSIC WORK SECONDS CONTROL_SECONDS\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::optional<bench::Tools> tools = bench::read_tools(argv[2]);
    if (!tools) bench::broken(std::string("the tools file ") + argv[2] + " lacks a path");
    const std::string music = argv[3];
    const std::filesystem::path work = argv[4];
    if (mode == "startup") {
        return bench::run_startup(*tools, music, work, std::atoi(argv[5]), std::atof(argv[6]));
    }
    return bench::run_soak(*tools, music, work, std::atof(argv[5]), std::atof(argv[6]));
}
