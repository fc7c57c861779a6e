/*
 * Tests the texts shown when a step fails: a headline naming the thread, the source place relative
 * to the project root and the message, a step message joined to a failure's description by ": ",
 * and the exact wording of each step's message.
 */
#include <gtest/gtest.h>

#include "platform/runtime/process_runtime.h"
#include "platform/runtime/source_location.h"
#include "src/failure_reports.h"

namespace {

TEST(FailureReport, HeadlineNamesTheThreadTheRelativePlaceAndTheMessage) {
    // Taken here so the expected line number is this test's own.
    const auto here = runtime::SourceLocation::current();
    const std::string line = runtime::report_headline("target.draw: broken", here);
    // The path must be relative to the project root, not absolute.
    EXPECT_EQ(line, "thread 'main' failed at tests/unit/host/failure_report_test.cpp:" +
                        std::to_string(here.line()) + ": target.draw: broken");
}

TEST(FailureReport, StepMessageColonBlankDescription) {
    EXPECT_EQ(
        host::step_failure_message(host::step_message::program, Failure{"compilation failed: log"}),
        "building program: compilation failed: log");
}

TEST(FailureReport, TheStepMessagesAreTheSystemsOwn) {
    EXPECT_STREQ(host::step_message::display, "failed to build vitrel window");
    EXPECT_STREQ(host::step_message::positions, "building positions");
    EXPECT_STREQ(host::step_message::indices, "building indices");
    EXPECT_STREQ(host::step_message::draw, "target.draw");
    EXPECT_STREQ(host::step_message::finish, "target.finish");
}

}  // namespace
