/*
 * Reads the quad's vertex and index buffers back from the driver and compares their size and every
 * byte with the host tables they were made from, so a wrong record layout, count or index width
 * shows up as a mismatch.
 */
#include <epoxy/gl.h>

#include <cstring>

#include "src/graphics_stages.h"
#include "src/quad.h"
#include "tests/gpu/gl/display_fixture.h"

namespace {

using gpu_test::DisplayTest;

class QuadBuffers : public DisplayTest {};

template <class T, std::size_t N>
void expect_buffer_holds(GLenum target, unsigned int name, const std::array<T, N>& table) {
    glBindBuffer(target, name);
    GLint size = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(static_cast<std::size_t>(size), sizeof(table));
    std::vector<unsigned char> content(sizeof(table));
    glGetBufferSubData(target, 0, static_cast<GLsizeiptr>(content.size()), content.data());
    EXPECT_EQ(std::memcmp(content.data(), table.data(), sizeof(table)), 0);
    glBindBuffer(target, 0);
}

TEST_F(QuadBuffers, VertexBufferHoldsTheFourRecordsExactly) {
    gl::VertexBuffer vertices = host::make_vertex_buffer(display());
    EXPECT_EQ(vertices.size_in_bytes(), 64u);
    EXPECT_EQ(vertices.vertex_count(), 4u);
    EXPECT_EQ(vertices.binding().stride, 16u);
    expect_buffer_holds(GL_ARRAY_BUFFER, vertices.name(), host::quad_vertices);
}

TEST_F(QuadBuffers, IndexBufferHoldsTheSixIndicesExactly) {
    gl::IndexBuffer indices = host::make_index_buffer(display());
    EXPECT_EQ(indices.size_in_bytes(), 12u);
    EXPECT_EQ(indices.index_count(), 6u);
    EXPECT_EQ(indices.primitive(), gl::PrimitiveType::triangle_list);
    // The element array binding belongs to the bound vertex array, so the display's array is bound
    // while the index buffer is bound and read.
    glBindVertexArray(display().vertex_array());
    expect_buffer_holds(GL_ELEMENT_ARRAY_BUFFER, indices.name(), host::quad_indices);
    glBindVertexArray(0);
}

}  // namespace
