/*
 * Checks a real display against what the demo relies on: an 800 by 600 framebuffer, a GL 3.0
 * context with 24 depth and 8 stencil bits, event polling that returns at once, colours read back
 * unchanged, and a clear that covers every pixel.
 */
#include <epoxy/gl.h>

#include "platform/gl/frame.h"
#include "src/graphics_stages.h"
#include "src/quad.h"
#include "tests/gpu/gl/display_fixture.h"

namespace {

using gpu_test::DisplayTest;

class DisplayContext : public DisplayTest {};

TEST_F(DisplayContext, FramebufferIsTheSystemsDefaultSizeAndBeginFrameUsesIt) {
    EXPECT_EQ(display().framebuffer_size(), (shell::FramebufferSize{800, 600}));
    gl::Frame frame = display().begin_frame();
    EXPECT_EQ(frame.size(), display().framebuffer_size());
    ASSERT_TRUE(frame.finish().ok());
}

TEST_F(DisplayContext, ContextHasWhatTheDemoNeeds) {
    EXPECT_TRUE(display().version().at_least(3, 0));
    GLint depth = 0, stencil = 0;
    // On the default framebuffer, the depth and stencil buffers are queried as GL_DEPTH and
    // GL_STENCIL rather than as attachment points.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL,
                                          GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencil);
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
}

TEST_F(DisplayContext, TakingEventsNeverWaits) {
    // Drains whatever the window's creation queued; a wait would hang the test.
    int taken = 0;
    // take is true only for a successful call that returned an event, so the loop stops at the
    // first empty or failed one, and the cap of 10000 ends it if events never run out.
    auto take = [] {
        auto event = display().take_event();
        EXPECT_TRUE(event.ok()) << event.failure().description;
        return event.ok() && event.value().has_value();
    };
    while (take() && taken < 10000) ++taken;
    EXPECT_LT(taken, 10000);
    auto last = display().take_event();
    ASSERT_TRUE(last.ok()) << last.failure().description;
    EXPECT_FALSE(last.value().has_value());
}

struct ColourCase {
    const char* why;
    float written;
    int read_back;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.why; }

class WindowColour : public DisplayTest, public testing::WithParamInterface<ColourCase> {};

// The pixels in the window are the fragment stage's output, unconverted: Mesa gives an
// sRGB-capable framebuffer although none was asked for, and converting there would turn 0.05
// into 63 instead of 13.
TEST_P(WindowColour, ReadsBackWhatTheFragmentStageWrote) {
    const ColourCase& c = GetParam();
    // std::to_string prints the float with six decimals, 0.05f as "0.050000", a literal GLSL
    // accepts.
    const std::string fragment = "#version 150\nvoid main() { gl_FragColor = vec4(vec3(" +
                                 std::to_string(c.written) + "), 1.0); }\n";
    auto program = build_fragment(fragment);
    ASSERT_TRUE(program.ok()) << program.failure().description;
    gl::VertexBuffer vertices = host::make_vertex_buffer(display());
    gl::IndexBuffer indices = host::make_index_buffer(display());

    gl::Frame frame = display().begin_frame();
    frame.clear_colour(0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(frame.draw(vertices, indices, program.value(), {}).ok());
    unsigned char pixel[4] = {};
    glReadBuffer(GL_BACK);
    // The centre pixel of the 800 by 600 frame; the expected byte is written times 255, rounded:
    // 0.05 gives 12.75, read as 13, and 0.5 gives 127.5, read as 128.
    glReadPixels(400, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    ASSERT_TRUE(frame.finish().ok());
    EXPECT_EQ(pixel[0], c.read_back) << c.why;
    EXPECT_EQ(pixel[1], c.read_back) << c.why;
    EXPECT_EQ(pixel[2], c.read_back) << c.why;
    EXPECT_EQ(pixel[3], 255) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Table, WindowColour,
                         testing::Values(ColourCase{"dark grey stays dark", 0.05f, 13},
                                         ColourCase{"mid grey stays mid", 0.5f, 128},
                                         ColourCase{"white is white", 1.0f, 255}));

TEST_F(DisplayContext, ClearMakesEveryPixelOpaqueBlack) {
    gl::Frame frame = display().begin_frame();
    // Clears to white first with plain GL, so a clear_colour that drew nothing would leave white
    // pixels and fail.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    frame.clear_colour(0.0f, 0.0f, 0.0f, 1.0f);
    std::vector<unsigned char> pixels(800 * 600 * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    ASSERT_TRUE(frame.finish().ok());
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // The bytes are unsigned, so a zero sum means all three channels are zero; i / 4 names the
        // failing pixel.
        ASSERT_EQ(pixels[i] + pixels[i + 1] + pixels[i + 2], 0) << i / 4;
        ASSERT_EQ(pixels[i + 3], 255) << i / 4;
    }
}

}  // namespace
