// Uniform values handed to a draw by name.
#pragma once

#include <array>
#include <variant>
#include <vector>

namespace gl {

class Texture2d;

struct UniformValue {
    const char* name;
    // A texture goes with no sampler of its own: the texture's own parameters apply.
    std::variant<const Texture2d*, float, std::array<float, 2>> value;
};

using UniformSet = std::vector<UniformValue>;

}  // namespace gl
