/*
 * Checks the embedded logo image in two ways. First its PNG bytes: the signature, and exactly the
 * chunks IHDR, IDAT and IEND, walked by length, with a 575 by 200, 8-bit RGB, non-interlaced
 * header. Then its decoded pixels: every pixel grey, only four grey levels, and white throughout a
 * fixed margin.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/image/png_image.h"
#include "src/embedded_data.h"

namespace {

// PNG stores its lengths and sizes as big-endian 32-bit numbers.
std::uint32_t big_endian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

struct Chunk {
    std::string type;
    std::uint32_t length;
    std::size_t offset;
};

// Starts after the 8-byte signature. Each chunk takes 12 bytes of length, type and CRC around its
// data, so the next one begins at at + 12 + length.
std::vector<Chunk> chunks_of(std::span<const unsigned char> png) {
    std::vector<Chunk> chunks;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = big_endian(&png[at]);
        chunks.push_back({std::string(reinterpret_cast<const char*>(&png[at + 4]), 4), length, at});
        at += 12 + length;
    }
    // A walk that overruns, or that leaves bytes after the last chunk, ends with at not equal to
    // the size.
    EXPECT_EQ(at, png.size()) << "the chunks fill the file exactly";
    return chunks;
}

TEST(LogoAsset, IsAPlainRgbPngWithOnlyTheThreeCriticalChunks) {
    const auto png = embedded::logo_png();
    // At least the signature, a 25-byte IHDR chunk (12 + 13) and a 12-byte IEND chunk.
    ASSERT_GE(png.size(), 8u + 25u + 12u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    const std::vector<Chunk> chunks = chunks_of(png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[0].length, 13u);
    EXPECT_EQ(chunks[1].type, "IDAT");
    // 33 is 8 bytes of signature plus the 25-byte IHDR chunk.
    EXPECT_EQ(chunks[1].offset, 33u);
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_EQ(chunks[2].offset, png.size() - 12);

    // IHDR's data starts after the signature and its own length and type fields: 8 + 4 + 4 = 16.
    const unsigned char* ihdr = &png[16];
    EXPECT_EQ(big_endian(ihdr), 575u);
    EXPECT_EQ(big_endian(ihdr + 4), 200u);
    EXPECT_EQ(ihdr[8], 8) << "bit depth";
    EXPECT_EQ(ihdr[9], 2) << "truecolour RGB, no alpha";
    EXPECT_EQ(ihdr[10], 0) << "compression";
    EXPECT_EQ(ihdr[11], 0) << "filter method";
    EXPECT_EQ(ihdr[12], 0) << "not interlaced";
}

TEST(LogoAsset, DarkMarksOnWhiteInFourGreyLevelsWithAWhiteMargin) {
    auto decoded = image::load_png(embedded::logo_png());
    ASSERT_TRUE(decoded.ok()) << decoded.failure().description;
    const image::DecodedImage& logo = decoded.value();
    ASSERT_EQ(logo.channels, 3u);
    std::set<int> levels;
    for (std::uint32_t y = 0; y < logo.height; ++y) {
        for (std::uint32_t x = 0; x < logo.width; ++x) {
            // Three bytes per pixel, row by row.
            const unsigned char* p = &logo.samples[(y * logo.width + x) * 3];
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y << " is not grey";
            levels.insert(p[0]);
            // The margin is 10 rows at the top and bottom of the 200 rows, and 15 columns at the
            // left and right of the 575.
            const bool margin = y < 10 || y >= 190 || x < 15 || x >= 560;
            if (margin) {
                ASSERT_EQ(p[0], 255) << x << "," << y << " lies in the margin";
            }
        }
    }
    EXPECT_EQ(levels, (std::set<int>{0, 102, 204, 255}));
}

}  // namespace
