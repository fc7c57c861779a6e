// Assertions shared by the end-to-end tests, with messages that show what the demo did.
#pragma once

#include <gtest/gtest.h>

#include "tests/e2e/support/demo_run.h"
#include "tests/support/child_process.h"

namespace e2e {

inline ::testing::AssertionResult ended_with(const test_support::ExitStatus& status, int code) {
    if (status.is(code)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected exit status " << code << ", got " << status;
}

// Closes the window of a demo that runs and expects the normal end: status 0, the progress
// lines and nothing more on standard output, nothing on standard error.
inline void expect_normal_close(DemoRun& run) {
    run.close_window();
    EXPECT_TRUE(ended_with(run.wait_for_exit(), 0));
    EXPECT_EQ(run.standard_output(), progress_lines);
    EXPECT_EQ(run.standard_error(), "");
}

}  // namespace e2e
