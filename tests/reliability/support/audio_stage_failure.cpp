/*
 * Applies each check as a non-fatal expectation, so one failing check does not hide the others,
 * and returns the parsed report for the caller's own checks.
 */
#include "tests/reliability/support/audio_stage_failure.h"

#include <gtest/gtest.h>

namespace reliability {

std::optional<e2e::FailureReport> expect_audio_stage_failure(const EndedRun& run,
                                                             std::chrono::milliseconds bound) {
    EXPECT_TRUE(run.status.is(101)) << run.status << "; stderr: " << run.standard_error;
    EXPECT_LT(run.took, bound) << "the run took " << run.took.count() << " ms";
    EXPECT_EQ(run.standard_output, "init demo\n- audio\n");
    EXPECT_FALSE(run.window_mapped);
    auto report = e2e::parse_failure_report(run.standard_error);
    // The report comes back even when absent, so callers must test it before use.
    EXPECT_TRUE(report) << "not one failure report: \"" << run.standard_error << "\"";
    return report;
}

}  // namespace reliability
