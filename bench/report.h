// The benchmarks' output: one Markdown table row per figure, which scripts/run-bench.sh gathers
// into the table that it prints and writes to bench/RESULTS.md, and notes, which it keeps beside
// the table. Rows start with "| " and notes with "note: ", so the script can tell them from
// anything else a library prints.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "bench/stats.h"

namespace bench {

struct Row {
    std::string benchmark;  // what is measured, with its unit
    std::string demo;       // the demo side's figure
    std::string baseline;   // the baseline's figure, measured in the same run
    std::string ratio;      // demo against baseline, or the figure that the target judges
    std::string target;     // empty where the figure has none
    std::string met;        // "yes", "no", or empty where there is no target
};

inline void print_row(const Row& row) {
    std::printf("| %s | %s | %s | %s | %s | %s |\n", row.benchmark.c_str(), row.demo.c_str(),
                row.baseline.c_str(), row.ratio.c_str(), row.target.c_str(), row.met.c_str());
    std::fflush(stdout);
}

inline void print_note(const std::string& note) {
    std::printf("note: %s\n", note.c_str());
    std::fflush(stdout);
}

inline std::string fixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

inline std::string verdict(bool met) { return met ? "yes" : "no"; }

// "median (95 % CI low to high)" of paired ratios.
inline std::string spread(const std::vector<double>& ratios) {
    const MedianEstimate ratio = estimate(ratios);
    return fixed(ratio.median, 4) + " (95 % CI " + fixed(ratio.low, 4) + " to " +
           fixed(ratio.high, 4) + ")";
}

// Against an upper bound: met only where the whole interval is within it, missed only where the
// whole interval is beyond it; in between, the run could not tell.
inline std::string judge(const std::vector<double>& ratios, double target) {
    const MedianEstimate ratio = estimate(ratios);
    if (ratio.high <= target) return "yes";
    if (ratio.low > target) return "no";
    return std::string(ratio.median <= target ? "yes" : "no") +
           " by the median, but the interval holds the target: this run cannot tell";
}

}  // namespace bench
