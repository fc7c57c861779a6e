// Real displays (window and context, built as the demo builds its own) for GPU tests: one shared
// by the tests of a suite, or one that lives as long as the test program.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/gl/display.h"
#include "platform/gl/program.h"
#include "platform/result.h"

namespace gpu_test {

// A display, or why there is none.
class TestDisplay {
  public:
    TestDisplay();

    bool ok() const { return display_.has_value(); }
    const std::string& error() const { return failure_; }
    gl::Display& display() { return *display_; }

  private:
    std::optional<gl::Display> display_;
    std::string failure_;
};

// The display of a whole test program, for tests that keep what they make on it from one suite
// to the next; its context current on return. Built on first use, it goes when the program
// exits, after everything that was made on it, since that was all made later.
TestDisplay& program_display();

// Builds a program from the built-in vertex text and the given fragment text, with the demo's
// own request.
Result<gl::Program> build_fragment(const gl::Display& display, std::string_view fragment_text);

// A display for the tests of one suite.
class DisplayTest : public testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static gl::Display& display() { return suite_display_->display(); }

    static Result<gl::Program> build_fragment(std::string_view fragment_text) {
        return gpu_test::build_fragment(display(), fragment_text);
    }

  private:
    static inline std::optional<TestDisplay> suite_display_;
};

}  // namespace gpu_test
