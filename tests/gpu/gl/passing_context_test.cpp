// The wrapper on a context that passes the capability check while lacking what newer contexts
// have. CTest runs this file once for each such context, made with Mesa's overrides (see
// CMakeLists.txt), and once on the machine's own context. The GL loader aborts on a call that
// the context does not provide, and a call that the context does not take leaves an error
// pending that a later check would read as its own: every step must call only what is there.
#include <epoxy/gl.h>

#include <string>

#include "platform/gl/frame.h"
#include "src/effect_program.h"
#include "src/frame_loop.h"
#include "src/graphics_stages.h"
#include "tests/gpu/gl/display_fixture.h"

namespace {

using gpu_test::DisplayTest;

// Texts that every context with shaders builds, whatever its GLSL version: the demo's own need
// GLSL 1.50.
const char* vertex_text =
    "#version 110\n"
    "attribute vec2 position;\n"
    "attribute vec2 tex_coords;\n"
    "varying vec2 v_tex_coords;\n"
    "void main() {\n"
    "    v_tex_coords = tex_coords;\n"
    "    gl_Position = vec4(position, 0.0, 1.0);\n"
    "}\n";

// Reads all three of the demo's uniforms, so that each stays active: (0.5, 0.25, 0.5) in an
// 800 by 600 frame at a quarter of a second, the logo's alpha being 1 everywhere.
const char* fragment_text =
    "#version 110\n"
    "uniform sampler2D tex;\n"
    "uniform float iGlobalTime;\n"
    "uniform vec2 iResolution;\n"
    "varying vec2 v_tex_coords;\n"
    "void main() {\n"
    "    gl_FragColor = vec4(0.5 * texture2D(tex, v_tex_coords).a, iGlobalTime,\n"
    "                        iResolution.x / 1600.0, 1.0);\n"
    "}\n";

class PassingContext : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

::testing::AssertionResult no_error_pending(const char* after) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "error 0x" << std::hex << error << " pending after " << after;
}

TEST_F(PassingContext, EveryStepOfTheDemoDrawsAndLeavesNoErrorPending) {
    gl::Texture2d logo = host::make_logo_texture(display());
    EXPECT_TRUE(no_error_pending("the texture's creation"));
    gl::VertexBuffer vertices = host::make_vertex_buffer(display());
    gl::IndexBuffer indices = host::make_index_buffer(display());
    EXPECT_TRUE(no_error_pending("the buffers' creation"));
    auto program =
        gl::Program::build(display(), host::effect_build_request(vertex_text, fragment_text));
    ASSERT_TRUE(program.ok()) << program.failure().description;
    EXPECT_TRUE(no_error_pending("the program's build"));

    gl::Frame frame = display().begin_frame();
    frame.clear_colour(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(no_error_pending("the clear"));
    auto drawn = frame.draw(vertices, indices, program.value(),
                            host::frame_uniforms(logo, 0.25f, {800, 600}));
    ASSERT_TRUE(drawn.ok()) << drawn.failure().description;
    EXPECT_TRUE(no_error_pending("the draw"));
    unsigned char pixel[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(400, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    while (glGetError() != GL_NO_ERROR) {
    }
    ASSERT_TRUE(frame.finish().ok());
    EXPECT_TRUE(no_error_pending("the finish"));
    EXPECT_NEAR(pixel[0], 128, 1);
    EXPECT_NEAR(pixel[1], 64, 1);
    EXPECT_NEAR(pixel[2], 128, 1);
    EXPECT_EQ(pixel[3], 255);

    program = gl::Program::build(display(), host::effect_build_request(vertex_text, fragment_text));
    ASSERT_TRUE(program.ok()) << program.failure().description;
    EXPECT_TRUE(no_error_pending("a program's replacement"));
}

TEST_F(PassingContext, AStageThatDoesNotCompileFailsWithTheDriversLog) {
    auto program = gl::Program::build(
        display(),
        host::effect_build_request(
            vertex_text, "#version 110\nvoid main() { gl_FragColor = undefined_name; }\n"));
    ASSERT_FALSE(program.ok());
    const std::string& description = program.failure().description;
    EXPECT_TRUE(description.starts_with("compilation failed: fragment stage: ")) << description;
    EXPECT_NE(description.find("undefined_name"), std::string::npos) << description;
    EXPECT_TRUE(no_error_pending("the failed build"));
}

}  // namespace
