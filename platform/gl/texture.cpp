/*
 * Turns 8-bit RGBA pixels into an OpenGL 2D texture. from_rgba_reversed flips file-order rows into
 * the bottom-first order the texture takes, and full_mipmap_levels sizes the chain.
 * Texture2d::create checks the image and the context's abilities, then allocates, uploads level 0
 * and generates the other levels. The generated name is held by a TextureName from the start.
 */
#include "platform/gl/texture.h"

#include <epoxy/gl.h>

#include <cstring>
#include <string>

#include "platform/gl/display.h"

namespace gl {

RawImage2d RawImage2d::from_rgba_reversed(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                          std::uint32_t height) {
    RawImage2d image;
    image.width = width;
    image.height = height;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    image.data.resize(row * height);
    // Input row y lands at row height-1-y: with height 3, input rows 0, 1, 2 go to 2, 1, 0. Rows
    // that a short input cannot fill stay zero from the resize.
    for (std::uint32_t y = 0; y < height && (y + 1) * row <= rgba.size(); ++y) {
        std::memcpy(image.data.data() + static_cast<std::size_t>(height - 1 - y) * row,
                    rgba.data() + static_cast<std::size_t>(y) * row, row);
    }
    return image;
}

// For 640 by 480, 640 halves nine times down to 1, giving 10 levels; a zero or one-pixel size
// gives 1.
std::uint32_t full_mipmap_levels(std::uint32_t width, std::uint32_t height) {
    std::uint32_t largest = width > height ? width : height;
    std::uint32_t levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

void delete_texture(const Display&, unsigned int name) { glDeleteTextures(1, &name); }

Result<Texture2d> Texture2d::create(const Display& display, const RawImage2d& image) {
    // Every GL call below goes to the current context, so this display's context must be current
    // first.
    display.make_current();
    const std::uint32_t width = image.width, height = image.height;
    // A 2 by 2 image must hold exactly 16 bytes.
    if (image.data.size() != static_cast<std::size_t>(width) * height * 4) {
        return Failure{"invalid image data: " + std::to_string(image.data.size()) + " bytes for " +
                       std::to_string(width) + " by " + std::to_string(height) + " RGBA pixels"};
    }
    const ContextVersion version = display.version();
    // x & (x-1) clears the lowest set bit, so it is zero only for powers of two and zero; 6 & 5 is
    // 4.
    const bool power_of_two = (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
    if (!version.at_least(2, 0) && !display.has_extension("GL_ARB_texture_non_power_of_two") &&
        !power_of_two) {
        return Failure{"unsupported dimensions: " + std::to_string(width) + " by " +
                       std::to_string(height) + " needs non-power-of-two textures"};
    }
    // glGenerateMipmap needs 3.0 or the ARB extension; otherwise only the EXT entry point is
    // available.
    const bool core_mipmaps =
        version.at_least(3, 0) || display.has_extension("GL_ARB_framebuffer_object");
    const bool extension_mipmaps = display.has_extension("GL_EXT_framebuffer_object");
    if (!core_mipmaps && !extension_mipmaps) {
        return Failure{"unsupported format: the context cannot generate mipmaps"};
    }
    const std::uint32_t levels = full_mipmap_levels(width, height);
    // Immutable storage allocates all levels at once, and the image then fills level 0.
    const bool immutable =
        version.at_least(4, 2) || display.has_extension("GL_ARB_texture_storage");

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = 0;
    glGenTextures(1, &name);
    Texture2d texture(TextureName(display, name), width, height, levels);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A 1 by 1 image has only one level, so it gets plain linear minification.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    const auto w = static_cast<GLsizei>(width), h = static_cast<GLsizei>(height);
    if (immutable) {
        glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(levels), GL_RGBA8, w, h);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.data.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.data.data());
    }
    // Generation builds levels 1 and up from level 0, so it must follow the upload.
    if (core_mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
    } else {
        glGenerateMipmapEXT(GL_TEXTURE_2D);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // Only out of memory becomes a failure; the texture is then released with the returned result.
    if (glGetError() == GL_OUT_OF_MEMORY) return Failure{"out of memory: the texture's storage"};
    return texture;
}

}  // namespace gl
