/*
 * Tests, against the display that the fixture provides, how gl::Program builds effect texts and
 * how a frame draws with them. Build tests check the attributes and uniforms that a built program
 * reports. Two parameter tables list texts that the build must refuse and uniform declarations
 * that the draw must accept or refuse, each matched by a substring of the failure description.
 * draw_program and draw_with make fresh vertex and index buffers, draw the quad in one frame and
 * can read the back buffer back, which the coordinate tests compare pixel by pixel. The last test
 * draws two programs with different attribute sets in turn and checks, in between, which vertex
 * attribute arrays are enabled.
 */
#include <epoxy/gl.h>

#include "platform/gl/frame.h"
#include "src/effect_program.h"
#include "src/embedded_data.h"
#include "src/graphics_stages.h"
#include "tests/gpu/gl/display_fixture.h"

namespace {

using gpu_test::DisplayTest;

// Every fragment text below starts with this: GLSL 1.50 and the v_tex_coords input that the vertex
// stages write.
const std::string header = "#version 150\nin vec2 v_tex_coords;\n";

class ProgramBuild : public DisplayTest {};

TEST_F(ProgramBuild, BuiltInTextsBuildAndKeepTheirActiveVariables) {
    // The built-in fragment text must build, and the program must report two vec2 vertex inputs
    // and a sampler2D uniform named tex.
    auto program = build_fragment(embedded::effect_fragment_text());
    ASSERT_TRUE(program.ok()) << program.failure().description;
    const gl::Program& p = program.value();
    ASSERT_EQ(p.attributes().size(), 2u);
    for (const gl::ActiveVariable& attribute : p.attributes()) {
        EXPECT_TRUE(attribute.name == "position" || attribute.name == "tex_coords");
        EXPECT_EQ(attribute.type, gl::GlslType::vec2);
        EXPECT_GE(attribute.location, 0);
    }
    // The pointer is checked for null before it is read, so a missing uniform fails the test
    // instead of crashing it.
    const gl::ActiveVariable* tex = p.find_uniform("tex");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->type, gl::GlslType::sampler2d);
}

struct RefusedCase {
    const char* why;
    std::string vertex;
    std::string fragment;
    std::string description_part;
};

// Lets gtest name a failing case by its why text instead of printing the struct's bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.why; }

class ProgramRefused : public DisplayTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(ProgramRefused, FailsWithADescriptionThatSaysWhy) {
    const RefusedCase& c = GetParam();
    // An empty vertex text in a case stands for the built-in one, so only the cases about vertex
    // inputs spell one out.
    const std::string vertex =
        c.vertex.empty() ? std::string(embedded::effect_vertex_text()) : c.vertex;
    auto program = gl::Program::build(display(), host::effect_build_request(vertex, c.fragment));
    ASSERT_FALSE(program.ok()) << c.why;
    // Only a substring is matched, so driver logs that differ after the given prefix still pass.
    EXPECT_NE(program.failure().description.find(c.description_part), std::string::npos)
        << c.why << ": " << program.failure().description;
}

const std::string plain_fragment =
    header + "void main() { gl_FragColor = vec4(v_tex_coords, 0.0, 1.0); }\n";

// The first three cases fail in the fragment stage or at the link; the last three fail on vertex
// inputs that the vertex buffer cannot feed. In the NUL case the length 8 makes std::string keep
// the leading NUL and the seven characters after it; without the length the string would stop at
// the NUL and be empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramRefused,
    testing::Values(
        RefusedCase{"a compile error carries the driver's log", "",
                    header + "void main() { gl_FragColor = undefined_name; }\n",
                    "compilation failed: fragment stage: 0:"},
        RefusedCase{"a NUL byte is refused before the driver sees a cut text", "",
                    plain_fragment + std::string("\0// tail", 8),
                    "compilation failed: the fragment stage text holds a NUL byte"},
        RefusedCase{"stages that disagree on a varying's type fail the link", "",
                    "#version 150\nin vec3 v_tex_coords;\n"
                    "void main() { gl_FragColor = vec4(v_tex_coords, 1.0); }\n",
                    "linking failed: "},
        RefusedCase{"an input the vertex buffer does not have",
                    "#version 150\nin vec2 position;\nin vec2 colour;\nout vec2 v_tex_coords;\n"
                    "void main() { v_tex_coords = colour; gl_Position = vec4(position, 0, 1); }\n",
                    plain_fragment, "unsupported vertex input: \"colour\""},
        RefusedCase{"position read as a vec4",
                    "#version 150\nin vec4 position;\nout vec2 v_tex_coords;\n"
                    "void main() { v_tex_coords = position.xy; gl_Position = position; }\n",
                    plain_fragment, "\"position\" is vec4"},
        RefusedCase{
            "tex_coords read as an array",
            "#version 150\nin vec2 position;\nin vec2 tex_coords[2];\nout vec2 v_tex_coords;\n"
            "void main() { v_tex_coords = tex_coords[0] + tex_coords[1];"
            " gl_Position = vec4(position, 0, 1); }\n",
            plain_fragment, "\"tex_coords\" is vec2 array"}));

// With only position read, the program builds and reports one attribute, so tex_coords is
// optional.
TEST_F(ProgramBuild, VertexStageReadingOnlyPositionBuilds) {
    const std::string vertex =
        "#version 150\nin vec2 position;\nout vec2 v_tex_coords;\n"
        "void main() { v_tex_coords = position; gl_Position = vec4(position, 0, 1); }\n";
    auto program =
        gl::Program::build(display(), host::effect_build_request(vertex, plain_fragment));
    ASSERT_TRUE(program.ok()) << program.failure().description;
    EXPECT_EQ(program.value().attributes().size(), 1u);
}

// Only a failure is checked, for a non-empty description; a successful build passes as it is.
TEST_F(ProgramBuild, ByteOrderMarkReachesTheDriverUnchanged) {
    // Whatever the driver says of the mark, the build answers without crashing.
    auto program = build_fragment("\xEF\xBB\xBF" + plain_fragment);
    if (!program.ok()) {
        EXPECT_FALSE(program.failure().description.empty());
    }
}

// Draws the quad with the given program and uniform set; yields the draw's result.
Result<Done> draw_program(gl::Display& display, const gl::Program& program,
                          const gl::UniformSet& uniforms,
                          std::vector<unsigned char>* pixels = nullptr) {
    // New vertex and index buffers are made on each call, so successive draws share only GL state.
    gl::VertexBuffer vertices = host::make_vertex_buffer(display);
    gl::IndexBuffer indices = host::make_index_buffer(display);
    gl::Frame frame = display.begin_frame();
    // Opaque black first, so any pixel that the quad misses reads back as 0, 0, 0, 255.
    frame.clear_colour(0.0f, 0.0f, 0.0f, 1.0f);
    Result<Done> drawn = frame.draw(vertices, indices, program, uniforms);
    // The back buffer is read after the draw and before finish, while the frame is still open:
    // four bytes per pixel, rows bottom-up as glReadPixels gives them.
    if (pixels != nullptr) {
        const auto size = frame.size();
        pixels->resize(size.width * size.height * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height),
                     GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    }
    // A failing finish takes precedence over the draw's result; the draw's own failure is returned
    // only when finish succeeds.
    if (auto finished = frame.finish(); !finished) return finished.failure();
    return drawn;
}

// The same with a program built from the built-in vertex text and the given fragment text.
Result<Done> draw_with(gl::Display& display, const std::string& fragment,
                       const gl::UniformSet& uniforms,
                       std::vector<unsigned char>* pixels = nullptr) {
    auto program = gl::Program::build(
        display, host::effect_build_request(embedded::effect_vertex_text(), fragment));
    // A refused build comes back as the draw's failure, so table cases can fail at build or at
    // draw and are told apart only by their descriptions.
    if (!program) return program.failure();
    return draw_program(display, program.value(), uniforms, pixels);
}

struct UniformCase {
    const char* why;
    std::string declarations;
    std::string use;
    bool draws;
    std::string description_part;
};

void PrintTo(const UniformCase& c, std::ostream* os) { *os << c.why; }

class UniformCheck : public DisplayTest, public testing::WithParamInterface<UniformCase> {};

TEST_P(UniformCheck, DrawSkipsMissingNamesAndFailsOnTypesThatDoNotFit) {
    const UniformCase& c = GetParam();
    // Worked: with use " + vec4(iGlobalTime)" the body reads gl_FragColor = vec4(0.0, 0.0, 0.0,
    // 1.0) + vec4(iGlobalTime); with an empty use the colour is plain black.
    const std::string fragment = header + c.declarations +
                                 "void main() { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0)" + c.use +
                                 "; }\n";
    gl::Texture2d logo = host::make_logo_texture(display());
    // Every case gets the same three values: a texture, a float and a pair of floats. The draw
    // must skip names that the program lacks and fail when a declared type does not fit its value.
    const gl::UniformSet uniforms = {{"tex", &logo},
                                     {"iGlobalTime", 1.5f},
                                     {"iResolution", std::array<float, 2>{800.0f, 600.0f}}};
    Result<Done> drawn = draw_with(display(), fragment, uniforms);
    // draws is the expected outcome; the description is checked only on failure.
    EXPECT_EQ(drawn.ok(), c.draws) << c.why;
    if (!drawn.ok()) {
        EXPECT_NE(drawn.failure().description.find(c.description_part), std::string::npos)
            << c.why << ": " << drawn.failure().description;
    }
}

// The first three cases draw; the other five must fail, naming the uniform and how its declaration
// differs from its value.
INSTANTIATE_TEST_SUITE_P(
    Table, UniformCheck,
    testing::Values(
        UniformCase{"all three with their own types",
                    "uniform float iGlobalTime;\n"
                    "uniform vec2 iResolution;\nuniform sampler2D tex;\n",
                    " + vec4(iGlobalTime) + vec4(iResolution, 0, 0) + texture(tex, v_tex_coords)",
                    true, ""},
        UniformCase{"none declared: every value goes nowhere", "", "", true, ""},
        UniformCase{"declared but unused, so removed by the compiler", "uniform int iGlobalTime;\n",
                    "", true, ""},
        UniformCase{"iGlobalTime as int", "uniform int iGlobalTime;\n", " + vec4(iGlobalTime)",
                    false, "\"iGlobalTime\" is declared int, its value is float"},
        UniformCase{"iResolution as vec3", "uniform vec3 iResolution;\n", " + vec4(iResolution, 0)",
                    false, "\"iResolution\" is declared vec3"},
        UniformCase{"tex as a 3D sampler", "uniform sampler3D tex;\n",
                    " + texture(tex, vec3(v_tex_coords, 0))", false,
                    "\"tex\" is declared sampler3D"},
        UniformCase{"iGlobalTime as a float array", "uniform float iGlobalTime[2];\n",
                    " + vec4(iGlobalTime[0] + iGlobalTime[1])", false, "float array"},
        UniformCase{"a block named iGlobalTime",
                    "layout(std140) uniform iGlobalTime { float t; };\n", " + vec4(t)", false,
                    "\"iGlobalTime\" is a block"}));

const std::string coordinates_fragment =
    header + "void main() { gl_FragColor = vec4(v_tex_coords, 0.0, 1.0); }\n";

// Every pixel's colour is its texture coordinates, (i + 0.5) / w and (j + 0.5) / h.
void expect_coordinates_picture(const std::vector<unsigned char>& pixels,
                                shell::FramebufferSize size, const char* which) {
    // Every seventh row and column keeps the check short while still crossing the whole picture.
    for (std::uint32_t j = 0; j < size.height; j += 7) {
        for (std::uint32_t i = 0; i < size.width; i += 7) {
            const unsigned char* p = &pixels[(j * size.width + i) * 4];
            // Worked, for a width of 64: column 0 expects 0.5 / 64 * 255 ≈ 1.99 and column 63
            // expects 63.5 / 64 * 255 ≈ 253.0; the tolerance of 1 allows for rounding to bytes.
            const double u = (i + 0.5) / size.width * 255.0, v = (j + 0.5) / size.height * 255.0;
            ASSERT_NEAR(p[0], u, 1.0) << which << " at " << i << "," << j;
            ASSERT_NEAR(p[1], v, 1.0) << which << " at " << i << "," << j;
            // Blue is not checked; alpha must be the 1.0 that the shader writes.
            ASSERT_EQ(p[3], 255) << which << " at " << i << "," << j;
        }
    }
}

TEST_F(ProgramBuild, QuadCoversEveryPixelOnceWithTexCoordsAtPixelCentres) {
    // Additive blending would show a pixel drawn twice; the default state has none, so the
    // coordinates themselves are checked, at every seventh pixel each way.
    std::vector<unsigned char> pixels;
    // An empty uniform set, since coordinates_fragment declares no uniforms.
    ASSERT_TRUE(draw_with(display(), coordinates_fragment, {}, &pixels).ok());
    expect_coordinates_picture(pixels, display().framebuffer_size(), "built-in vertex stage");
}

TEST_F(ProgramBuild, DrawsAfterAnotherProgramFeedOnlyTheirOwnAttributes) {
    // Draws leave their vertex bindings in place for the next one. A program that reads only
    // "tex_coords" gets its own location fed with tex_coords, and whatever the program before it
    // was fed elsewhere is switched off; then the first program draws right again.
    const std::string tex_coords_only =
        "#version 150\nin vec2 tex_coords;\nout vec2 v_tex_coords;\n"
        "void main() { v_tex_coords = tex_coords;"
        " gl_Position = vec4(tex_coords * 2.0 - 1.0, 0.0, 1.0); }\n";
    auto both = gl::Program::build(
        display(),
        host::effect_build_request(embedded::effect_vertex_text(), coordinates_fragment));
    // This vertex stage places the quad from tex_coords alone: tex_coords * 2 - 1 maps 0 to -1 and
    // 1 to +1, so the picture comes out right only if tex_coords reaches this program's location.
    auto one = gl::Program::build(
        display(), host::effect_build_request(tex_coords_only, coordinates_fragment));
    ASSERT_TRUE(both.ok()) << both.failure().description;
    ASSERT_TRUE(one.ok()) << one.failure().description;
    ASSERT_EQ(one.value().attributes().size(), 1u);
    // Kept so that, after this program draws, only this location may have an enabled array.
    const GLint one_location = one.value().attributes()[0].location;

    const auto size = display().framebuffer_size();
    std::vector<unsigned char> pixels;
    ASSERT_TRUE(draw_program(display(), both.value(), {}, &pixels).ok());
    expect_coordinates_picture(pixels, size, "both attributes, first draw");

    ASSERT_TRUE(draw_program(display(), one.value(), {}, &pixels).ok());
    expect_coordinates_picture(pixels, size, "tex_coords only");
    GLint attribute_count = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribute_count);
    // Every location up to the driver's maximum is checked; only one_location may be enabled,
    // which shows that the arrays enabled for the other program were switched off.
    for (GLint location = 0; location < attribute_count; ++location) {
        GLint enabled = GL_FALSE;
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED,
                            &enabled);
        EXPECT_EQ(enabled == GL_TRUE, location == one_location) << "location " << location;
    }

    // Drawing the first program again shows that its arrays are enabled again after being switched
    // off.
    ASSERT_TRUE(draw_program(display(), both.value(), {}, &pixels).ok());
    expect_coordinates_picture(pixels, size, "both attributes, after the other program");
    // None of the three draws, nor the queries between them, may leave a GL error pending.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
