// Image decoder: PNG from memory (the caller names the format; nothing is guessed from the
// bytes), 8-bit samples, and the conversion to 8-bit RGBA.
// Any thread; the demo uses it on the main thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/result.h"

namespace image {

struct DecodedImage {
    std::vector<std::uint8_t> samples;  // rows top first, channels interleaved
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 0;  // 3 for RGB, 4 for RGBA
};

// Decodes a PNG held in memory to 8-bit RGB, or RGBA where the file has alpha.
Result<DecodedImage> load_png(std::span<const unsigned char> bytes);

// The same pixels as 8-bit RGBA, alpha 255 where the source has none.
DecodedImage to_rgba(const DecodedImage& decoded);

}  // namespace image
