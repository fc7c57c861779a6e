/*
 * Builds the test displays and programs with the demo's own window and build requests; a display
 * that cannot be built is kept as a failure message, so each test can report it.
 */
#include "tests/gpu/gl/display_fixture.h"

#include "src/effect_program.h"
#include "src/embedded_data.h"
#include "src/graphics_stages.h"

namespace gpu_test {

TestDisplay::TestDisplay() {
    auto built = gl::Display::build(host::make_window_request(), gl::DebugOutput::off);
    if (built) {
        display_.emplace(std::move(built).value());
    } else {
        failure_ = "no display (is DISPLAY set to an X server?): " + built.failure().description;
    }
}

TestDisplay& program_display() {
    static TestDisplay display;
    // Made current on every call, not only the first, since another display may have been made
    // current in between.
    if (display.ok()) display.display().make_current();
    return display;
}

Result<gl::Program> build_fragment(const gl::Display& display, std::string_view fragment_text) {
    return gl::Program::build(
        display, host::effect_build_request(embedded::effect_vertex_text(), fragment_text));
}

void DisplayTest::SetUpTestSuite() { suite_display_.emplace(); }

void DisplayTest::TearDownTestSuite() { suite_display_.reset(); }

void DisplayTest::SetUp() {
    ASSERT_TRUE(suite_display_->ok()) << suite_display_->error();
    display().make_current();
}

}  // namespace gpu_test
