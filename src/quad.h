// The quad: one rectangle of two triangles whose corners are the viewport's, so the effect's
// fragment stage runs once for every pixel of the window.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gl/buffers.h"

namespace host {

// Handed to the GPU byte for byte: 16 bytes, no padding.
struct Vertex {
    float position[2];    // clip-space x, y
    float tex_coords[2];  // u, v

    static gl::VertexBinding binding() {
        return gl::VertexBinding{{{"position", 0, gl::AttributeType::float2},
                                  {"tex_coords", 8, gl::AttributeType::float2}},
                                 sizeof(Vertex)};
    }
};
static_assert(sizeof(Vertex) == 16);

// Top right, top left, bottom left, bottom right; tex_coords = (position + 1) / 2.
inline constexpr std::array<Vertex, 4> quad_vertices = {{
    {{1.0f, 1.0f}, {1.0f, 1.0f}},
    {{-1.0f, 1.0f}, {0.0f, 1.0f}},
    {{-1.0f, -1.0f}, {0.0f, 0.0f}},
    {{1.0f, -1.0f}, {1.0f, 0.0f}},
}};

// Two counter-clockwise triangles sharing the top-right to bottom-left diagonal.
inline constexpr std::array<std::uint16_t, 6> quad_indices = {0, 1, 2, 0, 2, 3};

}  // namespace host
