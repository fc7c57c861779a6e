#include "tests/gpu/gl/display_fixture.h"

#include "src/effect_program.h"
#include "src/embedded_data.h"
#include "src/graphics_stages.h"

namespace gpu_test {

std::unique_ptr<gl::Display> DisplayTest::display_;
std::string DisplayTest::failure_;

void DisplayTest::SetUpTestSuite() {
    auto built = gl::Display::build(host::make_window_request(), gl::DebugOutput::off);
    if (built) {
        display_ = std::make_unique<gl::Display>(std::move(built).value());
    } else {
        failure_ = built.failure().description;
    }
}

void DisplayTest::TearDownTestSuite() { display_.reset(); }

void DisplayTest::SetUp() {
    ASSERT_TRUE(display_ != nullptr) << "no display (is DISPLAY set to an X server?): " << failure_;
    display_->make_current();
}

Result<gl::Program> DisplayTest::build_fragment(std::string_view fragment_text) {
    return gl::Program::build(*display_, host::effect_build_request(embedded::effect_vertex_text(),
                                                                    fragment_text));
}

}  // namespace gpu_test
