// One real display (window and context, built as the demo builds it) shared by a test suite.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "platform/gl/display.h"
#include "platform/gl/program.h"

namespace gpu_test {

class DisplayTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static gl::Display& display() { return *display_; }

    // Builds a program from the built-in vertex text and the given fragment text.
    static Result<gl::Program> build_fragment(std::string_view fragment_text);

    static std::unique_ptr<gl::Display> display_;
    static std::string failure_;
};

}  // namespace gpu_test
