// A benchmarked process: started with the probe preloaded (present_probe.cpp), its standard
// output and the probe's lines read as they arrive, each stamped with CLOCK_MONOTONIC, and its
// peak resident memory taken from the kernel when it ends. Single-threaded; used by the harness.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

std::int64_t monotonic_ns();

struct ChildSpec {
    std::vector<std::string> argv;
    std::string directory;                 // the working directory
    std::vector<std::string> environment;  // NAME=value, over the harness's own environment
    std::string probe;                     // the probe library's path
    std::string stderr_path;               // where the child's standard error goes
};

struct StampedLine {
    std::int64_t ns;
    std::string text;
};

class ChildRun {
public:
    // Starts the process; the time just before its start is started_ns().
    static std::optional<ChildRun> start(const ChildSpec& spec, std::string& failure);

    ChildRun(ChildRun&& other) noexcept;
    ChildRun& operator=(ChildRun&&) = delete;
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;
    // Kills a process that is still running.
    ~ChildRun();

    // Reads what arrives until the deadline (CLOCK_MONOTONIC ns) or until until() holds.
    template <class Until>
    void pump(std::int64_t deadline_ns, Until&& until) {
        while (!until() && monotonic_ns() < deadline_ns && read_some(deadline_ns)) {
        }
    }
    void pump_until(std::int64_t deadline_ns) {
        pump(deadline_ns, [] { return false; });
    }

    const std::vector<StampedLine>& output() const { return output_; }
    const std::vector<StampedLine>& probe_lines() const { return probe_; }
    // The first probe line of this kind, as its time stamp.
    std::optional<std::int64_t> first_probe(const std::string& kind) const;
    std::size_t probe_count(const std::string& kind) const;

    std::int64_t started_ns() const { return started_ns_; }
    pid_t pid() const { return pid_; }

    // Waits for the end until the deadline, then kills. Yields the exit status (-1 when it had
    // to be killed or died of a signal) and fills peak_rss_kib.
    int wait(std::int64_t deadline_ns, long& peak_rss_kib);

private:
    ChildRun() = default;
    // Reads whatever one poll yields; false once both pipes are closed.
    bool read_some(std::int64_t deadline_ns);
    static void split_lines(std::string& pending, std::vector<StampedLine>& into, const char* data,
                            std::size_t size);

    pid_t pid_ = -1;
    int output_fd_ = -1;
    int probe_fd_ = -1;
    std::int64_t started_ns_ = 0;
    std::string pending_output_, pending_probe_;
    std::vector<StampedLine> output_, probe_;
};

}  // namespace bench
