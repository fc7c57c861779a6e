/*
 * Makes GL buffer objects: upload() generates a name, wraps it in BufferName at once so that any
 * early return deletes it, fills it for static drawing and reads back the size the driver reports,
 * failing on a mismatch. The vertex and index creators pass their target and keep the byte or
 * index count beside the name.
 */
#include "platform/gl/buffers.h"

#include <epoxy/gl.h>

#include <utility>

#include "platform/gl/display.h"

namespace gl {
namespace {

// Makes a buffer on target holding data, and checks that the driver kept every byte.
Result<BufferName> upload(const Display& display, GLenum target, std::span<const std::byte> data) {
    // Names and data go to whichever context is current, so the display's must be current first.
    display.make_current();
    GLuint name = 0;
    glGenBuffers(1, &name);
    BufferName buffer(display, name);
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(data.size()), data.data(), GL_STATIC_DRAW);
    // Starts at -1 so a query that writes nothing can never match the data's size.
    GLint64 size = -1;
    // The 64-bit size query exists from GL 3.2 on; older contexts use the 32-bit one, widened.
    if (display.version().at_least(3, 2)) {
        glGetBufferParameteri64v(target, GL_BUFFER_SIZE, &size);
    } else {
        GLint size32 = -1;
        glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size32);
        size = size32;
    }
    // Unbound so later calls on the target cannot reach this buffer.
    glBindBuffer(target, 0);
    if (size != static_cast<GLint64>(data.size())) {
        return Failure{"out of memory: the driver holds " + std::to_string(size) + " of the " +
                       std::to_string(data.size()) + " bytes"};
    }
    return buffer;
}

}  // namespace

void delete_buffer(const Display&, unsigned int name) { glDeleteBuffers(1, &name); }

Result<VertexBuffer> VertexBuffer::create_raw(const Display& display,
                                              std::span<const std::byte> data,
                                              VertexBinding binding) {
    auto buffer = upload(display, GL_ARRAY_BUFFER, data);
    if (!buffer) return buffer.failure();
    return VertexBuffer(std::move(buffer).value(), std::move(binding), data.size());
}

Result<IndexBuffer> IndexBuffer::create(const Display& display, PrimitiveType primitive,
                                        std::span<const std::uint16_t> indices) {
    // Keeps the count of indices, not bytes; size_in_bytes derives the bytes as count times 2.
    auto buffer = upload(display, GL_ELEMENT_ARRAY_BUFFER, std::as_bytes(indices));
    if (!buffer) return buffer.failure();
    return IndexBuffer(std::move(buffer).value(), primitive, indices.size());
}

}  // namespace gl
