// A benchmarked process: the tests' child process (tests/support/child_process.h) started with
// the probe preloaded (present_probe.cpp), its standard output and the probe's lines read as they
// arrive, each stamped with CLOCK_MONOTONIC, and its peak resident memory taken from the kernel
// when it ends. Single-threaded; used by the harness.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace bench {

using test_support::monotonic_ns;
using test_support::StampedLine;

struct ChildSpec {
    std::vector<std::string> argv;
    std::string directory;  // the working directory
    // Over the harness's own environment.
    std::vector<test_support::EnvironmentChange> environment;
    std::string probe;        // the probe library's path
    std::string stderr_path;  // where the child's standard error goes
};

class ProbedRun {
  public:
    // Starts the process; the time just before its start is started_ns(). Throws
    // std::runtime_error when it cannot be started.
    explicit ProbedRun(const ChildSpec& spec);

    // Reads what arrives until the deadline (CLOCK_MONOTONIC ns) or until until() holds.
    void pump(std::int64_t deadline_ns, const std::function<bool()>& until = {});
    void pump_until(std::int64_t deadline_ns) { pump(deadline_ns); }

    const std::vector<StampedLine>& output() const;
    const std::vector<StampedLine>& probe_lines() const;
    // The first probe line of this kind, as its time stamp.
    std::optional<std::int64_t> first_probe(const std::string& kind) const;
    std::size_t probe_count(const std::string& kind) const;

    std::int64_t started_ns() const { return process_->started_ns(); }
    pid_t pid() const { return process_->pid(); }

    // Waits for the end until the deadline, then kills, and reads what the pipes still hold.
    test_support::ExitStatus wait(std::int64_t deadline_ns);
    long peak_resident_kib() const { return process_->peak_resident_kib(); }

  private:
    // Movable, so that a run can be handed on once it has started.
    std::unique_ptr<test_support::ChildProcess> process_;
};

}  // namespace bench
