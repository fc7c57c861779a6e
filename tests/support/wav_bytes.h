// Hand-made RIFF/WAVE bytes for music files that libsndfile would never write: chunks whose
// declared sizes lie, headers with impossible fields, chunks doubled or missing. Depends on the
// standard library only. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace test_support {

std::string le16(std::uint16_t value);
std::string le32(std::uint32_t value);

// A chunk whose size field tells the truth, padded to an even length as RIFF wants.
std::string riff_chunk(std::string_view tag, std::string_view body);
// A chunk whose size field says declared_size whatever the body holds; no padding.
std::string riff_chunk_declaring(std::string_view tag, std::uint32_t declared_size,
                                 std::string_view body);

struct PcmFormat {
    std::uint16_t format_tag = 1;  // integer PCM
    std::uint16_t channels = 1;
    std::uint32_t sample_rate = 22050;
    std::uint16_t bits_per_sample = 16;
};

// The 16 bytes of a "fmt " chunk's body, with the byte rate and block size that follow from it
// (cut to their field widths, as a writer with huge values would cut them).
std::string fmt_body(const PcmFormat& format);

// "RIFF", the size of what follows, "WAVE", then the chunks as given.
std::string riff_wave(std::string_view chunks);

// The canonical 44-byte header of a PCM WAV whose data chunk declares data_bytes, its fields as
// given however wrong; the data itself is not part of it.
std::string pcm_wav_header(const PcmFormat& format, std::uint32_t data_bytes);

// Zero-valued 16-bit samples.
std::string silent_pcm(std::size_t frames, std::uint16_t channels = 1);

}  // namespace test_support
