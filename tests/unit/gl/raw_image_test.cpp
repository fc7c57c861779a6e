/*
 * Tests two texture helpers: that an RGBA image is stored with its rows in reverse order, and that
 * the count of a full mipmap chain is floor(log2 of the larger side) + 1.
 */
#include <gtest/gtest.h>

#include "platform/gl/texture.h"

namespace {

TEST(RawImage, ReversesTheRowsSoTheImagesBottomRowComesFirst) {
    // Three rows of two pixels; each byte tells its row.
    std::vector<std::uint8_t> rgba;
    // Each row is 2 pixels of 4 bytes, all set to the row's number.
    for (std::uint8_t row = 0; row < 3; ++row) rgba.insert(rgba.end(), 8, row);
    const gl::RawImage2d image = gl::RawImage2d::from_rgba_reversed(rgba, 2, 3);
    ASSERT_EQ(image.data.size(), 24u);
    for (std::size_t k = 0; k < 3; ++k) {
        // Output row k must hold input row 2 - k, so the input's last row comes first.
        for (std::size_t b = 0; b < 8; ++b) EXPECT_EQ(image.data[k * 8 + b], 2 - k) << k;
    }
}

struct LevelsCase {
    std::uint32_t width, height, levels;
};

class MipmapLevels : public testing::TestWithParam<LevelsCase> {};

TEST_P(MipmapLevels, FloorOfLogTwoOfTheLargestSidePlusOne) {
    EXPECT_EQ(gl::full_mipmap_levels(GetParam().width, GetParam().height), GetParam().levels);
}

// For example 575 has floor(log2) 9, giving 10 levels, and 511 has 8, giving 9. 1024 on either
// side gives 11, and 1 by 1 gives the single base level.
INSTANTIATE_TEST_SUITE_P(Table, MipmapLevels,
                         testing::Values(LevelsCase{575, 200, 10}, LevelsCase{1, 1, 1},
                                         LevelsCase{512, 512, 10}, LevelsCase{511, 3, 9},
                                         LevelsCase{1, 1024, 11}));

}  // namespace
