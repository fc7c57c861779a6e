// Sound files made at test time with libsndfile, in any format it writes: samples given whole or
// made piece by piece, as bytes or written at a path; and a sine tone (or silence, amplitude 0)
// as WAV or Ogg Vorbis bytes, ready to be written as the demo's "music.ogg". Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace test_support {

// Interleaved samples made piece by piece, so that a long sound never lies in memory whole: the
// index of the piece's first frame, and room for the piece's samples.
template <class Sample>
using SamplePieces = std::function<void(std::int64_t first_frame, std::span<Sample> samples)>;

// The bytes of a sound of `frames` frames in format (SF_FORMAT_... major type | subtype).
// Integer samples in a floating-point format get full scale at 1.0, as readers expect; floating-
// point samples are written as they are (NaN included). A channel map (SF_CHANNEL_MAP_... of
// each channel) goes into the formats that keep one, a WAVE_FORMAT_EXTENSIBLE file's channel
// mask among them. Throws std::runtime_error when libsndfile cannot write the format or the map.
std::string encode_sound(int format, int channels, int sample_rate, std::int64_t frames,
                         const SamplePieces<float>& pieces, std::span<const int> channel_map = {});
std::string encode_sound(int format, int channels, int sample_rate, std::int64_t frames,
                         const SamplePieces<std::int16_t>& pieces,
                         std::span<const int> channel_map = {});

// The samples at hand, encoded and written at path.
void write_sound(const std::filesystem::path& path, int format, int channels, int sample_rate,
                 const std::vector<std::int16_t>& samples);
void write_sound(const std::filesystem::path& path, int format, int channels, int sample_rate,
                 const std::vector<float>& samples);

enum class SoundFormat { wav, ogg_vorbis };

struct Tone {
    int sample_rate = 22050;
    int channels = 1;
    double frequency = 1000.0;
    double seconds = 20.0;
    double amplitude = 0.0;  // of full scale; 0 is silence, kind to whoever hears the sink
    // The sine's phase at the first frame, in radians, so that a tone can go on where another
    // one ended; with frequency 0, a level held throughout (pi / 2: the amplitude itself).
    double phase = 0.0;
};

// The same sine on every channel, as 16-bit PCM WAV or as Ogg Vorbis.
std::string encode_tone(const Tone& tone, SoundFormat format);

}  // namespace test_support
