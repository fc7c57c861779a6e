/*
 * Encodes sounds with libsndfile into a string in memory and either returns the bytes or writes
 * them to a path. encode() opens a virtual file in write mode over a MemoryFile, whose five
 * callbacks share one position that libsndfile may seek back and forth; it asks the caller's
 * function for each piece of at most 4096 frames and writes it with the 16-bit or float writer
 * that the sample type picks. write_samples adapts a whole vector of samples to that piece
 * interface, and encode_tone computes a sine frame by frame.
 */
#include "tests/support/sound_files.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "tests/support/file_contents.h"

namespace test_support {
namespace {

// libsndfile writes through these callbacks into a text held in memory.
struct MemoryFile {
    std::string bytes;
    sf_count_t position = 0;
};

sf_count_t length_of(void* user) { return static_cast<MemoryFile*>(user)->bytes.size(); }

// Any whence other than SEEK_SET or SEEK_CUR counts from the end; a position below 0 is clamped to
// 0. With 100 bytes, offset -8 from the end gives 92.
sf_count_t seek_in(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? file->position
                                           : static_cast<sf_count_t>(file->bytes.size());
    file->position = std::max<sf_count_t>(0, base + offset);
    return file->position;
}

// Copies at most what lies between the position and the end: with 100 bytes, position 90 and count
// 16, n is 10; a position at or past the end gives 0.
sf_count_t read_from(void* destination, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
    sf_count_t n = std::clamp<sf_count_t>(size - file->position, 0, count);
    std::memcpy(destination, file->bytes.data() + file->position, static_cast<size_t>(n));
    file->position += n;
    return n;
}

// A write past the end grows the text first, zero-filling any gap left by a seek beyond it.
sf_count_t write_to(const void* source, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    size_t end = static_cast<size_t>(file->position + count);
    if (end > file->bytes.size()) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, source, static_cast<size_t>(count));
    file->position += count;
    return count;
}

sf_count_t position_of(void* user) { return static_cast<MemoryFile*>(user)->position; }

// Overloads that let the template pick libsndfile's writer from the sample type.
sf_count_t write_frames(SNDFILE* file, const std::int16_t* frames, sf_count_t count) {
    return sf_writef_short(file, frames, count);
}
sf_count_t write_frames(SNDFILE* file, const float* frames, sf_count_t count) {
    return sf_writef_float(file, frames, count);
}

template <class Sample>
std::string encode(int format, int channels, int sample_rate, std::int64_t frames,
                   const SamplePieces<Sample>& pieces, std::span<const int> channel_map) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sample_rate;
    info.format = format;
    SF_VIRTUAL_IO io{length_of, seek_in, read_from, write_to, position_of};
    MemoryFile file;
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (sound == nullptr) {
        throw std::runtime_error(std::string("libsndfile cannot write the sound: ") +
                                 sf_strerror(nullptr));
    }
    sf_command(sound, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
    // An empty map skips the command; the size libsndfile is given is in bytes, not entries.
    if (!channel_map.empty() &&
        sf_command(sound, SFC_SET_CHANNEL_MAP_INFO, const_cast<int*>(channel_map.data()),
                   static_cast<int>(channel_map.size_bytes())) != SF_TRUE) {
        sf_close(sound);
        throw std::runtime_error("libsndfile does not take the channel map");
    }
    // In pieces: libsndfile's Vorbis encoder crashes on one very long write.
    constexpr sf_count_t piece_frames = 4096;
    std::vector<Sample> piece;
    for (sf_count_t done = 0; done < frames;) {
        const sf_count_t count = std::min(piece_frames, frames - done);
        // Cleared for every piece, so samples that the caller's function leaves unset are written
        // as silence; the last piece may hold fewer than 4096 frames.
        piece.assign(static_cast<std::size_t>(count * channels), Sample{});
        pieces(done, piece);
        // Closes the file before throwing so libsndfile's handle is not left open.
        if (write_frames(sound, piece.data(), count) != count) {
            sf_close(sound);
            throw std::runtime_error("libsndfile wrote less than it was given");
        }
        done += count;
    }
    // Closed before the bytes are taken, so that whatever libsndfile writes as it closes is
    // already in file.bytes.
    sf_close(sound);
    return std::move(file.bytes);
}

template <class Sample>
void write_samples(const std::filesystem::path& path, int format, int channels, int sample_rate,
                   const std::vector<Sample>& samples) {
    // A trailing partial frame is dropped: 7 samples on 2 channels make 3 frames, and piece k
    // copies from sample first_frame * channels on.
    const auto frames = static_cast<std::int64_t>(samples.size()) / channels;
    write_file(path, encode<Sample>(format, channels, sample_rate, frames,
                                    [&](std::int64_t first_frame, std::span<Sample> piece) {
                                        std::copy_n(samples.begin() + first_frame * channels,
                                                    piece.size(), piece.begin());
                                    },
                                    {}));
}

}  // namespace

std::string encode_sound(int format, int channels, int sample_rate, std::int64_t frames,
                         const SamplePieces<float>& pieces, std::span<const int> channel_map) {
    return encode(format, channels, sample_rate, frames, pieces, channel_map);
}

std::string encode_sound(int format, int channels, int sample_rate, std::int64_t frames,
                         const SamplePieces<std::int16_t>& pieces,
                         std::span<const int> channel_map) {
    return encode(format, channels, sample_rate, frames, pieces, channel_map);
}

void write_sound(const std::filesystem::path& path, int format, int channels, int sample_rate,
                 const std::vector<std::int16_t>& samples) {
    write_samples(path, format, channels, sample_rate, samples);
}

void write_sound(const std::filesystem::path& path, int format, int channels, int sample_rate,
                 const std::vector<float>& samples) {
    write_samples(path, format, channels, sample_rate, samples);
}

std::string encode_tone(const Tone& tone, SoundFormat format) {
    // Anything other than wav is encoded as Ogg Vorbis.
    const int sndfile_format = format == SoundFormat::wav ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16)
                                                          : (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    // Truncated toward zero: 0.5 s at 22050 Hz gives 11025 frames.
    const auto frames = static_cast<std::int64_t>(tone.seconds * tone.sample_rate);
    return encode_sound(
        sndfile_format, tone.channels, tone.sample_rate, frames,
        [&](std::int64_t first_frame, std::span<float> samples) {
            for (std::size_t i = 0; i < samples.size(); ++i) {
                // Interleaved samples share a frame: with 2 channels, sample 5 of a piece belongs
                // to frame first_frame + 2, so every channel gets the same value.
                const auto frame = first_frame + static_cast<std::int64_t>(i) / tone.channels;
                // Time comes from the absolute frame index, so the sine runs on unbroken from one
                // piece to the next.
                const double t = static_cast<double>(frame) / tone.sample_rate;
                samples[i] = static_cast<float>(
                    tone.amplitude *
                    std::sin(2.0 * std::numbers::pi * tone.frequency * t + tone.phase));
            }
        });
}

}  // namespace test_support
