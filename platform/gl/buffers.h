// OpenGL object wrapper, buffers: a vertex buffer with the binding description of its records,
// and a 16-bit index buffer for a triangle list. Each holds exactly the bytes it was made from.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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

// Owns one GL buffer name; deletes it when released.
class BufferObject {
public:
    BufferObject() = default;
    BufferObject(const Display& display, unsigned int name) : display_(&display), name_(name) {}
    BufferObject(BufferObject&& other) noexcept;
    BufferObject& operator=(BufferObject&&) = delete;
    BufferObject(const BufferObject&) = delete;
    BufferObject& operator=(const BufferObject&) = delete;
    ~BufferObject();

    unsigned int name() const { return name_; }
    bool empty() const { return name_ == 0; }

private:
    const Display* display_ = nullptr;
    unsigned int name_ = 0;
};

class VertexBuffer {
public:
    template <class Vertex>
    static Result<VertexBuffer> create(const Display& display, std::span<const Vertex> vertices) {
        return create_raw(display, std::as_bytes(vertices), Vertex::binding());
    }
    static Result<VertexBuffer> create_raw(const Display& display,
                                           std::span<const std::byte> data, VertexBinding binding);

    VertexBuffer(VertexBuffer&&) noexcept = default;
    ~VertexBuffer();

    unsigned int name() const { return buffer_.name(); }
    const VertexBinding& binding() const { return binding_; }
    std::size_t size_in_bytes() const { return size_; }
    std::size_t vertex_count() const { return size_ / binding_.stride; }

private:
    VertexBuffer(BufferObject buffer, VertexBinding binding, std::size_t size)
        : buffer_(std::move(buffer)), binding_(std::move(binding)), size_(size) {}
    BufferObject buffer_;
    VertexBinding binding_;
    std::size_t size_;
};

class IndexBuffer {
public:
    static Result<IndexBuffer> create(const Display& display, PrimitiveType primitive,
                                      std::span<const std::uint16_t> indices);

    IndexBuffer(IndexBuffer&&) noexcept = default;
    ~IndexBuffer();

    unsigned int name() const { return buffer_.name(); }
    PrimitiveType primitive() const { return primitive_; }
    std::size_t index_count() const { return count_; }
    std::size_t size_in_bytes() const { return count_ * sizeof(std::uint16_t); }

private:
    IndexBuffer(BufferObject buffer, PrimitiveType primitive, std::size_t count)
        : buffer_(std::move(buffer)), primitive_(primitive), count_(count) {}
    BufferObject buffer_;
    PrimitiveType primitive_;
    std::size_t count_;
};

}  // namespace gl
