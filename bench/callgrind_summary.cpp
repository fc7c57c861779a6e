// ondrel_bench_callgrind: the instructions that our own code runs per frame, outside the driver,
// from two callgrind profiles of ondrel_bench_frames (the demo's frame step and the baseline's
// frame), written with --compress-strings=no --compress-pos=no and collected only inside the
// counted frames. Our own code is the benchmark's executable, which holds the host and the
// platform layer, with the C and C++ runtime that it calls; every call from the executable into
// another library (SDL, X11, the GL loader, Mesa) is the library's, with all that runs below it.
//
//   ondrel_bench_callgrind frames DEMO.out BASELINE.out FRAMES
//   ondrel_bench_callgrind reload RELOAD.out FRAMES     (frames with both effect files)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/report.h"

namespace {

// A match anywhere in the path counts, so versioned names such as libc.so.6 are covered too; these
// libraries are charged to our own code.
bool is_runtime_library(const std::string& object) {
    for (const char* name :
         {"/libc.so", "/libstdc++.so", "/libm.so", "/libgcc_s.so", "/ld-linux"}) {
        if (object.find(name) != std::string::npos) return true;
    }
    return false;
}

// Whatever is neither SDL nor X11 falls into the GL driver group, the loader included.
std::string library_group(const std::string& object) {
    if (object.find("libSDL2") != std::string::npos) return "SDL (with the swap)";
    if (object.find("libX") != std::string::npos || object.find("libxcb") != std::string::npos) {
        return "X11";
    }
    return "GL driver";
}

// One callgrind profile, reduced to the running executable's path, the whole cost, and the two
// maps below.
struct Profile {
    std::string executable;
    long long total = 0;
    std::map<std::string, long long> below;     // library group: inclusive cost of calls
    std::map<std::string, long long> own_self;  // function of the executable: exclusive cost
    // The whole cost less every call charged to a library group. For example, a total of 1000 with
    // 700 below GL and 100 below SDL leaves 200.
    long long own() const {
        long long sum = total;
        for (const auto& [group, cost] : below) sum -= cost;
        return sum;
    }
};

long long cost_of(const std::string& line) {
    // The number after the first space is taken, the first event column, since positions are
    // written uncompressed first; a line without a space costs 0.
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) return 0;
    return std::atoll(line.c_str() + space + 1);
}

// One pass that relies on callgrind's order: ob= and fn= set the current object and function, and
// cob= and calls= come just before the cost line of the call they describe. Fails when no positive
// total was found.
bool read_profile(const char* path, Profile& profile) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line, object, function, callee_object;
    bool call_cost_next = false;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line.starts_with("cmd: ")) {
            // The executable is the first word after "cmd:"; when no space follows it, substr
            // takes the rest of the line.
            const std::size_t start = line.find_first_not_of(' ', 4);
            if (start == std::string::npos) continue;
            profile.executable = line.substr(start, line.find(' ', start) - start);
        } else if (line.starts_with("ob=")) {
            object = line.substr(3);
        } else if (line.starts_with("fn=")) {
            function = line.substr(3);
        } else if (line.starts_with("cob=")) {
            callee_object = line.substr(4);
        } else if (line.starts_with("calls=")) {
            call_cost_next = true;
        } else if (line.starts_with("summary:") || line.starts_with("totals:")) {
            // Both a summary and a totals line may appear, and the larger one is kept.
            profile.total = std::max(profile.total, std::atoll(line.c_str() + line.find(':') + 1));
        } else if ((line[0] >= '0' && line[0] <= '9') || line[0] == '+' || line[0] == '-') {
            const long long cost = cost_of(line);
            if (call_cost_next) {
                // A call without cob= stays inside the current object.
                const std::string& target = callee_object.empty() ? object : callee_object;
                const bool target_own = target == profile.executable || is_runtime_library(target);
                // Only calls made from the executable itself, into objects that are neither the
                // executable nor a runtime library, are charged below; calls made from inside a
                // runtime library are not.
                if (object == profile.executable && !target_own) {
                    profile.below[library_group(target)] += cost;
                }
                call_cost_next = false;
                // The callee object is cleared so that a later call without its own cob= is read
                // as a call within the object.
                callee_object.clear();
            } else if (object == profile.executable) {
                // Exclusive cost of the executable's own functions, which feeds the heaviest list
                // only.
                profile.own_self[function] += cost;
            }
        }
    }
    return profile.total > 0;
}

std::string per_frame(long long cost, int frames) {
    // Rounds to the nearest whole: 1050 over 100 frames gives (1050 + 50) / 100 = 11.
    return std::to_string((cost + frames / 2) / frames);
}

// "gl::Frame::draw" for "gl::Frame::draw(gl::VertexBuffer const&, ...)": without the return
// type, the template arguments and the parameters.
std::string short_name(std::string name) {
    // The parentheses in this marker would otherwise cut the name at the first "(" below.
    const std::string anonymous = "(anonymous namespace)";
    for (std::size_t at; (at = name.find(anonymous)) != std::string::npos;) {
        name.replace(at, anonymous.size(), "{anonymous}");
    }
    std::string plain;
    int depth = 0;
    // Everything inside angle brackets is dropped by depth, nesting included:
    // "std::vector<std::pair<int, int>>::push_back" becomes "std::vector::push_back".
    for (char c : name) {
        if (c == '<') ++depth;
        if (depth == 0) plain += c;
        if (c == '>' && depth > 0) --depth;
    }
    plain = plain.substr(0, plain.find('('));
    // The last space before the parameters separates the return type, for example "void
    // gl::Frame::draw" gives "gl::Frame::draw".
    const std::size_t space = plain.rfind(' ');
    return space == std::string::npos ? plain : plain.substr(space + 1);
}

std::string heaviest_functions(const Profile& profile, int frames) {
    std::vector<std::pair<long long, std::string>> heaviest;
    for (const auto& [function, cost] : profile.own_self) heaviest.emplace_back(cost, function);
    // Reverse iterators sort by cost from highest to lowest; equal costs are ordered by name,
    // descending.
    std::sort(heaviest.rbegin(), heaviest.rend());
    std::string list;
    for (std::size_t i = 0; i < heaviest.size() && i < 6; ++i) {
        list += (i ? "; " : "") + short_name(heaviest[i].second) + " " +
                per_frame(heaviest[i].first, frames);
    }
    return list;
}

std::string by_library(const Profile& profile, int frames) {
    std::string text = per_frame(profile.total, frames) + " in all";
    for (const auto& [group, cost] : profile.below)
        text += ", " + group + " " + per_frame(cost, frames);
    return text;
}

int compare_frames(const Profile& demo, const Profile& baseline, int frames) {
    // This ratio is of whole totals, driver included, unlike the own() figures in the first row.
    const double ratio = static_cast<double>(demo.total) / static_cast<double>(baseline.total);
    bench::print_row(
        {"Host instructions per frame outside the driver (callgrind, rasterisation "
         "off, " +
             std::to_string(frames) + " frames)",
         per_frame(demo.own(), frames), per_frame(baseline.own(), frames),
         "+" + per_frame(demo.own() - baseline.own(), frames) + " instructions", "", ""});
    bench::print_row({"Instructions per frame in all, and below our code by library (callgrind)",
                      by_library(demo, frames), by_library(baseline, frames),
                      bench::fixed(ratio, 3), "", ""});
    bench::print_note(
        "the heaviest functions of our own in the demo's frame, outside the C and "
        "C++ runtime, instructions per frame: " +
        heaviest_functions(demo, frames));
    return 0;
}

int reload_share(const Profile& reload, int frames) {
    // Percentage of the reload frames' instructions spent in our code, judged against 2 %.
    const double share =
        static_cast<double>(reload.own()) / static_cast<double>(reload.total) * 100.0;
    bench::print_row(
        {"Effect reload, the host's own share in instructions (callgrind, "
         "rasterisation off, shader cache as the run has it, " +
             std::to_string(frames) +
             " frames with both effect files): our code and "
             "the runtime it calls, of the frame's instructions",
         per_frame(reload.own(), frames), by_library(reload, frames), bench::fixed(share, 2) + " %",
         "< 2 %", bench::verdict(share < 2.0)});
    bench::print_note(
        "the heaviest functions of our own in a reload frame, outside the C and "
        "C++ runtime, instructions per frame: " +
        heaviest_functions(reload, frames));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool frames_mode = mode == "frames" && argc == 5;
    const bool reload_mode = mode == "reload" && argc == 4;
    if (!frames_mode && !reload_mode) {
        std::fprintf(stderr,
                     "usage: %s frames DEMO.out BASELINE.out FRAMES\n"
                     "       %s reload RELOAD.out FRAMES\n",
                     argv[0], argv[0]);
        return 2;
    }
    // The frame count is always the last argument; atoi gives 0 for text that is not a number, and
    // that is rejected below.
    const int frames = std::atoi(argv[argc - 1]);
    Profile first, second;
    // Short-circuit evaluation reads the second profile only in frames mode.
    if (!read_profile(argv[2], first) || (frames_mode && !read_profile(argv[3], second)) ||
        frames < 1) {
        std::fprintf(stderr, "%s: the profiles hold no collected cost\n", argv[0]);
        return 1;
    }
    return frames_mode ? compare_frames(first, second, frames) : reload_share(first, frames);
}
