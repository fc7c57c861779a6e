/*
 * Checks the full-screen quad: the 16-byte vertex layout and its binding, texture coordinates that
 * follow from the positions, and index triangles that both wind counterclockwise and together
 * cover the 2 by 2 clip square. It also checks the byte sizes of both tables.
 */
#include "src/quad.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

TEST(Quad, VertexRecordIsSixteenBytesWithTexCoordsAtEight) {
    EXPECT_EQ(sizeof(host::Vertex), 16u);
    EXPECT_EQ(offsetof(host::Vertex, position), 0u);
    EXPECT_EQ(offsetof(host::Vertex, tex_coords), 8u);
    const gl::VertexBinding binding = host::Vertex::binding();
    ASSERT_EQ(binding.attributes.size(), 2u);
    EXPECT_STREQ(binding.attributes[0].name, "position");
    EXPECT_EQ(binding.attributes[0].offset, 0u);
    EXPECT_STREQ(binding.attributes[1].name, "tex_coords");
    EXPECT_EQ(binding.attributes[1].offset, 8u);
    EXPECT_EQ(binding.stride, 16u);
}

TEST(Quad, TexCoordsAreHalfThePositionPlusOne) {
    for (const host::Vertex& v : host::quad_vertices) {
        // Maps a position in [-1, 1] to [0, 1]: -1 gives 0 and 1 gives 1.
        EXPECT_EQ(v.tex_coords[0], (v.position[0] + 1.0f) / 2.0f);
        EXPECT_EQ(v.tex_coords[1], (v.position[1] + 1.0f) / 2.0f);
    }
}

TEST(Quad, BothTrianglesWindCounterClockwiseAndCoverTheSquareOnce) {
    // Cross product of the two edges from a, which is twice the signed area. It is positive when
    // a, b, c run counterclockwise.
    auto signed_area = [](int a, int b, int c) {
        const auto& p = host::quad_vertices;
        return (p[b].position[0] - p[a].position[0]) * (p[c].position[1] - p[a].position[1]) -
               (p[c].position[0] - p[a].position[0]) * (p[b].position[1] - p[a].position[1]);
    };
    const auto& i = host::quad_indices;
    const float first = signed_area(i[0], i[1], i[2]) / 2.0f;
    const float second = signed_area(i[3], i[4], i[5]) / 2.0f;
    EXPECT_GT(first, 0.0f);
    EXPECT_GT(second, 0.0f);
    EXPECT_EQ(first + second, 4.0f);  // the whole clip square, 2 by 2
}

TEST(Quad, TablesAreSixtyFourAndTwelveBytes) {
    // 64 bytes are four vertices of 16 bytes.
    EXPECT_EQ(sizeof(host::quad_vertices), 64u);
    EXPECT_EQ(sizeof(host::quad_indices), 12u);
}

}  // namespace
