// OpenGL object wrapper, textures: raw 8-bit RGBA pixel data for upload, and a 2D texture with a
// full generated mipmap chain, repeat wrap, linear magnification and linear-mipmap-linear
// minification.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/gl/object_name.h"
#include "platform/result.h"

namespace gl {

class Display;

// Pixels in the order OpenGL takes them: the first row is t = 0, the bottom of texture space.
struct RawImage2d {
    std::vector<std::uint8_t> data;  // four unsigned 8-bit components a pixel: R, G, B, A
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    // From RGBA rows stored top row first, as image files store them.
    static RawImage2d from_rgba_reversed(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                         std::uint32_t height);
};

// The number of levels of a full mipmap chain: floor(log2(max(width, height))) + 1.
std::uint32_t full_mipmap_levels(std::uint32_t width, std::uint32_t height);

void delete_texture(const Display& display, unsigned int name);
using TextureName = ObjectName<delete_texture>;

class Texture2d {
  public:
    // Any normalised (float-readable) colour format, not sRGB, mipmaps generated.
    static Result<Texture2d> create(const Display& display, const RawImage2d& image);

    unsigned int name() const { return name_.name(); }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint32_t levels() const { return levels_; }

  private:
    Texture2d(TextureName name, std::uint32_t width, std::uint32_t height, std::uint32_t levels)
        : name_(std::move(name)), width_(width), height_(height), levels_(levels) {}

    TextureName name_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t levels_ = 0;
};

}  // namespace gl
