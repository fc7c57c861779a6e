#include "tests/reliability/support/reliability_effects.h"

#include <filesystem>
#include <set>
#include <thread>
#include <tuple>

namespace reliability {

std::string clock_fragment_text() {
    return "#version 150\n"
           "uniform float iGlobalTime;\n"
           "void main() {\n"
           "    gl_FragColor = vec4(fract(iGlobalTime), 0.0, 1.0, 1.0);\n"
           "}\n";
}

std::string broken_fragment_text() {
    return "#version 150\n"
           "void main() {\n"
           "    gl_FragColor = vec4(1.0, 0.0, 0.0;\n"
           "}\n";
}

namespace {

int centre_colours_seen(e2e::DemoRun& run, std::chrono::milliseconds duration) {
    std::set<std::tuple<int, int, int>> seen;
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        if (auto picture = run.read_window(); picture && picture->width > 0) {
            const e2e::Rgb c = picture->at(picture->width / 2, picture->height / 2);
            seen.emplace(c.r, c.g, c.b);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return static_cast<int>(seen.size());
}

}  // namespace

::testing::AssertionResult keeps_drawing(e2e::DemoRun& run, FileOpens& opens,
                                         std::chrono::milliseconds duration) {
    // The demo opens the vertex effect file only while it is a regular file; where it is not,
    // the colours alone show that the frames go on.
    const bool frames_counted = std::filesystem::is_regular_file(run.path(frame_marker_file));
    opens.poll();
    const int frames_before = opens.opens(frame_marker_file);
    const int colours = centre_colours_seen(run, duration);
    opens.poll();
    const int frames = opens.opens(frame_marker_file) - frames_before;
    // A few frames and colours are plenty: a stopped loop gives none and one.
    if ((frames >= 5 || !frames_counted) && colours >= 3) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "in " << duration.count() << " ms the demo began " << frames << " frames and showed "
           << colours << " colours";
}

}  // namespace reliability
