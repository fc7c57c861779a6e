// Effect texts of the reliability tests, saved as "effect1.frag", and the check that the demo
// goes on drawing with them. Test's main thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e/support/demo_run.h"
#include "tests/reliability/support/file_opens.h"

namespace reliability {

// Red follows "iGlobalTime" as a saw of one second, green and blue stay 0 and 1: a demo that
// draws shows another colour at every read, one that stopped drawing shows the same.
std::string clock_fragment_text();

// Does not compile.
std::string broken_fragment_text();

// Whether a demo drawing the clock effect goes on drawing over the duration: its frames go on
// (by its opens of the vertex effect file, while that is a regular file) and the colour at the
// window's centre keeps changing.
::testing::AssertionResult keeps_drawing(e2e::DemoRun& run, FileOpens& opens,
                                         std::chrono::milliseconds duration);

}  // namespace reliability
