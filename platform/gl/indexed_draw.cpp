/*
 * Binds the display's vertex array where the context has them, points each matching program input
 * at the vertex buffer as two floats per vertex, disables inputs still enabled from an earlier
 * draw, records the new set on the display, and draws the index buffer as 16-bit triangles.
 */
#include "platform/gl/indexed_draw.h"

#include <epoxy/gl.h>

#include <bit>
#include <cstdint>

#include "platform/gl/display.h"

namespace gl {

void draw_indexed(Display& display, const VertexBuffer& vertices, const IndexBuffer& indices,
                  const Program& program) {
    if (display.features().vertex_array_objects) glBindVertexArray(display.vertex_array());
    glBindBuffer(GL_ARRAY_BUFFER, vertices.name());
    const VertexBinding& binding = vertices.binding();
    std::uint64_t fed = 0;
    for (const ActiveVariable& input : program.attributes()) {
        for (const VertexAttribute& attribute : binding.attributes) {
            // Inputs without a location (-1) are skipped.
            if (input.name != attribute.name || input.location < 0) continue;
            const auto location = static_cast<GLuint>(input.location);
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE,
                                  static_cast<GLsizei>(binding.stride),
                                  reinterpret_cast<const void*>(attribute.offset));
            // Only locations below 64 fit the mask; a higher one is left out of the record.
            if (location < 64) fed |= std::uint64_t{1} << location;
        }
    }
    // What an earlier program was fed and this one is not would read the buffer for nothing.
    for (std::uint64_t stale = display.enabled_attributes() & ~fed; stale != 0;
         stale &= stale - 1) {
        // The loop clears the lowest set bit each pass: stale 0b1010 disables location 1, then
        // location 3.
        glDisableVertexAttribArray(static_cast<GLuint>(std::countr_zero(stale)));
    }
    display.set_enabled_attributes(fed);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.name());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.index_count()), GL_UNSIGNED_SHORT,
                   nullptr);
}

}  // namespace gl
