/*
 * Builds RIFF/WAVE pieces as strings of little-endian bytes; riff_chunk_declaring writes whatever
 * size it is told, while riff_chunk, fmt_body and pcm_wav_header derive their sizes from what they
 * hold.
 */
#include "tests/support/wav_bytes.h"

namespace test_support {

// Low byte first: 0x1234 gives 0x34 then 0x12.
std::string le16(std::uint16_t value) {
    return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}

std::string le32(std::uint32_t value) {
    return le16(static_cast<std::uint16_t>(value & 0xffff)) +
           le16(static_cast<std::uint16_t>(value >> 16));
}

std::string riff_chunk(std::string_view tag, std::string_view body) {
    std::string chunk = riff_chunk_declaring(tag, static_cast<std::uint32_t>(body.size()), body);
    // The pad byte is not counted in the size field: a 3-byte body makes a 12-byte chunk declaring
    // 3.
    if (body.size() % 2 != 0) chunk += '\0';
    return chunk;
}

std::string riff_chunk_declaring(std::string_view tag, std::uint32_t declared_size,
                                 std::string_view body) {
    return std::string(tag) + le32(declared_size) + std::string(body);
}

std::string fmt_body(const PcmFormat& format) {
    // Bytes per frame: 2 channels of 16 bits give 4; the byte rate below is rate times that, in
    // 32-bit arithmetic that wraps for huge values.
    const std::uint32_t block =
        static_cast<std::uint32_t>(format.channels) * format.bits_per_sample / 8;
    return le16(format.format_tag) + le16(format.channels) + le32(format.sample_rate) +
           le32(format.sample_rate * block) + le16(static_cast<std::uint16_t>(block)) +
           le16(format.bits_per_sample);
}

std::string riff_wave(std::string_view chunks) {
    return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" +
           std::string(chunks);
}

std::string pcm_wav_header(const PcmFormat& format, std::uint32_t data_bytes) {
    // 36 is "WAVE" (4), the fmt chunk with its header (8 + 16) and the data chunk's header (8).
    return "RIFF" + le32(36 + data_bytes) + "WAVE" + riff_chunk("fmt ", fmt_body(format)) +
           riff_chunk_declaring("data", data_bytes, "");
}

std::string silent_pcm(std::size_t frames, std::uint16_t channels) {
    return std::string(frames * channels * 2, '\0');
}

}  // namespace test_support
