// OpenGL object wrapper, buffers: a vertex buffer with the binding description of its records,
// and a 16-bit index buffer for a triangle list. Each holds exactly the bytes it was made from.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gl/object_name.h"
#include "platform/result.h"

namespace gl {

class Display;

enum class AttributeType { float2 };

struct VertexAttribute {
    const char* name;  // constant text of the program, not copied
    std::size_t offset;
    AttributeType type;
};

struct VertexBinding {
    std::vector<VertexAttribute> attributes;
    std::size_t stride;
};

enum class PrimitiveType { triangle_list };

void delete_buffer(const Display& display, unsigned int name);
using BufferName = ObjectName<delete_buffer>;

class VertexBuffer {
  public:
    template <class Vertex>
    static Result<VertexBuffer> create(const Display& display, std::span<const Vertex> vertices) {
        return create_raw(display, std::as_bytes(vertices), Vertex::binding());
    }
    static Result<VertexBuffer> create_raw(const Display& display, std::span<const std::byte> data,
                                           VertexBinding binding);

    unsigned int name() const { return buffer_.name(); }
    const VertexBinding& binding() const { return binding_; }
    std::size_t size_in_bytes() const { return size_; }
    std::size_t vertex_count() const { return size_ / binding_.stride; }

  private:
    VertexBuffer(BufferName buffer, VertexBinding binding, std::size_t size)
        : buffer_(std::move(buffer)), binding_(std::move(binding)), size_(size) {}
    BufferName buffer_;
    VertexBinding binding_;
    std::size_t size_;
};

class IndexBuffer {
  public:
    static Result<IndexBuffer> create(const Display& display, PrimitiveType primitive,
                                      std::span<const std::uint16_t> indices);

    unsigned int name() const { return buffer_.name(); }
    PrimitiveType primitive() const { return primitive_; }
    std::size_t index_count() const { return count_; }
    std::size_t size_in_bytes() const { return count_ * sizeof(std::uint16_t); }

  private:
    IndexBuffer(BufferName buffer, PrimitiveType primitive, std::size_t count)
        : buffer_(std::move(buffer)), primitive_(primitive), count_(count) {}
    BufferName buffer_;
    PrimitiveType primitive_;
    std::size_t count_;
};

}  // namespace gl
