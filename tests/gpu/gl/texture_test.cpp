/*
 * Checks the texture that host::make_logo_texture builds from the embedded logo PNG: its mipmap
 * chain and storage format, its wrap and filter modes, that its texel rows are the image's rows in
 * reverse order, and that gl::Texture2d::create refuses pixel data of the wrong length. The
 * helpers query whatever texture is bound to GL_TEXTURE_2D, so each test binds the logo before
 * using them and unbinds it after.
 */
#include <epoxy/gl.h>

#include "platform/image/png_image.h"
#include "src/embedded_data.h"
#include "src/graphics_stages.h"
#include "tests/gpu/gl/display_fixture.h"

namespace {

using gpu_test::DisplayTest;

class LogoTexture : public DisplayTest {};

// Both helpers read from the texture bound to GL_TEXTURE_2D; value stays 0 if the query raises a
// GL error.
GLint level_parameter(int level, GLenum what) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
    return value;
}

GLint parameter(GLenum what) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
    return value;
}

TEST_F(LogoTexture, HasTheFullChainOfTenLevelsDownToOneByOne) {
    gl::Texture2d logo = host::make_logo_texture(display());
    EXPECT_EQ(logo.levels(), 10u);
    glBindTexture(GL_TEXTURE_2D, logo.name());
    // Each level halves the one above, rounding down and never going below 1: 575 gives 287, 143,
    // 71, 35, 17, 8, 4, 2, 1, so ten levels, while 200 reaches 1 at level 7 and stays there.
    const int sizes[10][2] = {{575, 200}, {287, 100}, {143, 50}, {71, 25}, {35, 12},
                              {17, 6},    {8, 3},     {4, 1},    {2, 1},   {1, 1}};
    for (int level = 0; level < 10; ++level) {
        EXPECT_EQ(level_parameter(level, GL_TEXTURE_WIDTH), sizes[level][0]) << level;
        EXPECT_EQ(level_parameter(level, GL_TEXTURE_HEIGHT), sizes[level][1]) << level;
    }
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    // Immutable storage, with all ten levels allocated at once.
    EXPECT_EQ(parameter(GL_TEXTURE_IMMUTABLE_FORMAT), GL_TRUE);
    EXPECT_EQ(parameter(GL_TEXTURE_IMMUTABLE_LEVELS), 10);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(LogoTexture, RepeatsAndFiltersLinearlyWithMipmaps) {
    gl::Texture2d logo = host::make_logo_texture(display());
    glBindTexture(GL_TEXTURE_2D, logo.name());
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Texel row k, counted from t = 0, is image row 199 - k: the logo is upright in texture space.
TEST_F(LogoTexture, TexelRowKHoldsImageRowHeightMinusOneMinusK) {
    auto decoded = image::load_png(embedded::logo_png());
    ASSERT_TRUE(decoded.ok());
    const image::DecodedImage& png = decoded.value();
    ASSERT_EQ(png.width, 575u);
    ASSERT_EQ(png.height, 200u);

    gl::Texture2d logo = host::make_logo_texture(display());
    std::vector<unsigned char> texels(575 * 200 * 4);
    glBindTexture(GL_TEXTURE_2D, logo.name());
    // Rows come back with no padding, so texel row k starts at byte k * 575 * 4, as the indexing
    // below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    bool rows_differ = false;
    for (std::size_t k = 0; k < 200; ++k) {
        for (std::size_t x = 0; x < 575; ++x) {
            const unsigned char* texel = &texels[(k * 575 + x) * 4];
            // The decoded PNG has three bytes per pixel against the texture's four, and its row
            // 199 - k is texel row k.
            const unsigned char* pixel = &png.samples[((199 - k) * 575 + x) * 3];
            ASSERT_EQ(texel[0], pixel[0]) << "row " << k << " column " << x;
            ASSERT_EQ(texel[1], pixel[1]);
            ASSERT_EQ(texel[2], pixel[2]);
            ASSERT_EQ(texel[3], 255) << "alpha is opaque everywhere";
            ASSERT_TRUE(texel[0] == texel[1] && texel[1] == texel[2]) << "grey only";
            // Records whether any pixel differs from the one in the same column of the mirrored
            // row.
            rows_differ = rows_differ || pixel[0] != png.samples[(k * 575 + x) * 3];
        }
    }
    // A logo symmetric top to bottom could not show a missing reversal.
    EXPECT_TRUE(rows_differ);
}

TEST_F(LogoTexture, RefusesDataOfTheWrongSize) {
    gl::RawImage2d image;
    image.width = 4;
    image.height = 4;
    // 63 bytes, one short of four bytes for each of the 16 pixels.
    image.data.resize(4 * 4 * 4 - 1);
    auto texture = gl::Texture2d::create(display(), image);
    ASSERT_FALSE(texture.ok());
    EXPECT_NE(texture.failure().description.find("invalid image data"), std::string::npos);
}

}  // namespace
