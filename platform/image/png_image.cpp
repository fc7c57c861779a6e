/*
 * Decodes PNG bytes through libpng's simplified API. begin_read parses the header, and the output
 * format is set to RGB or RGBA by whether the file has alpha. finish_read then writes 8-bit
 * samples into a buffer sized for that format. to_rgba widens three-channel results with opaque
 * alpha.
 */
#include "platform/image/png_image.h"

#include <png.h>

#include <string>

namespace image {

Result<DecodedImage> load_png(std::span<const unsigned char> bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
        // The message lives inside png, so it is copied before png_image_free.
        std::string message = png.message;
        png_image_free(&png);
        return Failure{"image decoding failed: " + message};
    }
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    DecodedImage decoded;
    decoded.width = png.width;
    decoded.height = png.height;
    decoded.channels = alpha ? 4 : 3;
    // PNG_IMAGE_SIZE depends on the format set above, so the format must be chosen first.
    decoded.samples.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, decoded.samples.data(), 0, nullptr) == 0) {
        std::string message = png.message;
        png_image_free(&png);
        return Failure{"image decoding failed: " + message};
    }
    return decoded;
}

DecodedImage to_rgba(const DecodedImage& decoded) {
    if (decoded.channels == 4) return decoded;
    DecodedImage rgba;
    rgba.width = decoded.width;
    rgba.height = decoded.height;
    rgba.channels = 4;
    const std::size_t pixels = static_cast<std::size_t>(decoded.width) * decoded.height;
    rgba.samples.resize(pixels * 4);
    // Pixel 1 reads samples 3 to 5 and writes 4 to 6, with alpha at 7.
    for (std::size_t i = 0; i < pixels; ++i) {
        rgba.samples[i * 4 + 0] = decoded.samples[i * 3 + 0];
        rgba.samples[i * 4 + 1] = decoded.samples[i * 3 + 1];
        rgba.samples[i * 4 + 2] = decoded.samples[i * 3 + 2];
        rgba.samples[i * 4 + 3] = 255;
    }
    return rgba;
}

}  // namespace image
