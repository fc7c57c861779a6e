/*
 * Starts a benchmarked child with the probe library preloaded and both its standard output and the
 * probe's descriptor piped, then answers questions about the stamped lines read from them.
 * probed() turns a ChildSpec into the child's options, and ProbedRun forwards reading and waiting
 * to the child, turning absolute deadlines into the time still left. Probe queries match lines of
 * the form "kind value".
 */
#include "bench/probed_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace bench {
namespace {

// The descriptor on which the child's probe writes: above the three standard ones and above
// what the demo's own tests use.
constexpr int child_probe_fd = 9;

// Time left until the deadline, clamped at zero and truncated to whole milliseconds: 2,500,000 ns
// left gives 2 ms, and a passed deadline gives 0.
std::chrono::milliseconds until(std::int64_t deadline_ns) {
    return std::chrono::milliseconds(std::max<std::int64_t>(0, deadline_ns - monotonic_ns()) /
                                     1000000);
}

test_support::ChildOptions probed(const ChildSpec& spec) {
    test_support::ChildOptions options;
    options.program = spec.argv.at(0);
    options.arguments.assign(spec.argv.begin() + 1, spec.argv.end());
    options.working_directory = spec.directory;
    options.stderr_file = spec.stderr_path;
    options.piped_descriptors = {STDOUT_FILENO, child_probe_fd};
    options.environment = {{"LD_PRELOAD", spec.probe},
                           {"ONDREL_BENCH_PROBE_FD", std::to_string(child_probe_fd)},
                           // Of the harness's environment, these would change what is measured
                           // unless the run sets them itself.
                           {"LP_NO_RAST", std::nullopt},
                           {"MESA_SHADER_CACHE_DISABLE", std::nullopt},
                           {"MESA_SHADER_CACHE_DIR", std::nullopt}};
    // The spec's own changes are listed after these defaults.
    options.environment.insert(options.environment.end(), spec.environment.begin(),
                               spec.environment.end());
    return options;
}

}  // namespace

ProbedRun::ProbedRun(const ChildSpec& spec)
    : process_(std::make_unique<test_support::ChildProcess>(probed(spec))) {}

void ProbedRun::pump(std::int64_t deadline_ns, const std::function<bool()>& until_then) {
    process_->read_pipes(until(deadline_ns), until_then);
}

const std::vector<StampedLine>& ProbedRun::output() const {
    return process_->lines_from(STDOUT_FILENO);
}

const std::vector<StampedLine>& ProbedRun::probe_lines() const {
    return process_->lines_from(child_probe_fd);
}

std::optional<std::int64_t> ProbedRun::first_probe(const std::string& kind) const {
    for (const StampedLine& line : probe_lines()) {
        // The trailing space keeps one kind from matching a longer one that starts with it;
        // "presented 123" yields 123.
        if (line.text.starts_with(kind + " ")) {
            return std::stoll(line.text.substr(kind.size() + 1));
        }
    }
    return std::nullopt;
}

std::size_t ProbedRun::probe_count(const std::string& kind) const {
    std::size_t count = 0;
    for (const StampedLine& line : probe_lines())
        count += line.text.starts_with(kind + " ") ? 1 : 0;
    return count;
}

test_support::ExitStatus ProbedRun::wait(std::int64_t deadline_ns) {
    const test_support::ExitStatus status = process_->wait(until(deadline_ns));
    // Lines written just before the exit may still sit in the pipes, so they are read for 100 ms
    // more.
    process_->read_pipes(std::chrono::milliseconds(100));
    return status;
}

}  // namespace bench
