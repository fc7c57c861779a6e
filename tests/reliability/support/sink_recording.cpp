/*
 * Records a sink's monitor through parec as raw mono 16-bit samples at recording_rate into a
 * scratch file; stop interrupts parec and decodes that file to floats. The free functions analyse
 * such samples: sounding_blocks keeps the 10 ms blocks that are loud enough, seconds_of_sound
 * measures their length, and silences_inside finds long quiet runs between the first and last loud
 * sample.
 */
#include "tests/reliability/support/sink_recording.h"

#include <signal.h>

#include <algorithm>
#include <cmath>

#include "tests/e2e/support/tone_analysis.h"

namespace reliability {

using namespace std::chrono_literals;

SinkRecording::SinkRecording(const std::string& sink,
                             const std::vector<test_support::EnvironmentChange>& server) {
    test_support::ChildOptions options;
    options.program = test_support::find_program("parec");
    options.arguments = {"--device=" + sink + ".monitor",
                         "--rate=" + std::to_string(recording_rate), "--channels=1",
                         "--format=s16le", "--raw",
                         // Small fragments, so that the end of the recording is not held back.
                         "--latency-msec=20"};
    options.working_directory = scratch_.path();
    options.stdout_file = scratch_ / "recording.raw";
    options.stderr_file = scratch_ / "parec.err";
    options.environment = server;
    parec_ = std::make_unique<test_support::ChildProcess>(options);
}

SinkRecording::~SinkRecording() = default;

std::vector<float> SinkRecording::stop(std::string& errors) {
    parec_->signal(SIGINT);
    // parec is interrupted and waited for first, so that it has stopped writing before the file is
    // read.
    parec_->wait(5s);
    errors = test_support::read_file(scratch_ / "parec.err");
    return e2e::channel_of_s16le(test_support::read_file(scratch_ / "recording.raw"), 1, 0);
}

std::vector<float> sounding_blocks(const std::vector<float>& samples, double threshold) {
    // 480 samples at 48000 Hz; a trailing part shorter than a block is dropped.
    constexpr std::size_t block = recording_rate / 100;
    std::vector<float> sounding;
    for (std::size_t at = 0; at + block <= samples.size(); at += block) {
        const std::vector<float> part(samples.begin() + static_cast<long>(at),
                                      samples.begin() + static_cast<long>(at + block));
        if (e2e::root_mean_square(part) > threshold) {
            sounding.insert(sounding.end(), part.begin(), part.end());
        }
    }
    return sounding;
}

std::vector<Silence> silences_inside(const std::vector<float>& samples, double threshold,
                                     double min_seconds) {
    const auto loud = [threshold](float sample) { return std::abs(sample) > threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    // first is the first loud sample and last is one past the final loud one; with no loud sample,
    // first is end and last is begin, so no silence is found.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    const auto min_samples = static_cast<long>(min_seconds * recording_rate);
    std::vector<Silence> silences;
    // Each pass measures the quiet run from at, then skips the loud run after it; with min_seconds
    // 0.1, a silence needs 4800 samples within the threshold in a row.
    for (auto at = first; at < last;) {
        const auto quiet_end = std::find_if(at, last, loud);
        if (quiet_end - at >= min_samples) {
            silences.push_back({static_cast<double>(at - samples.begin()) / recording_rate,
                                static_cast<double>(quiet_end - at) / recording_rate});
        }
        at = std::find_if_not(quiet_end, last, loud);
    }
    return silences;
}

double seconds_of_sound(const std::vector<float>& samples, double threshold) {
    return static_cast<double>(sounding_blocks(samples, threshold).size()) / recording_rate;
}

}  // namespace reliability
