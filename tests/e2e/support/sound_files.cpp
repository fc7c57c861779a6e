/*
 * Encodes a sine tone into a WAV or Ogg Vorbis file held in memory, using libsndfile's virtual
 * I/O. encode_tone opens a MemoryFile for writing through the callbacks below, writes the samples
 * in blocks, and returns the bytes after sf_close.
 */
#include "tests/e2e/support/sound_files.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace e2e {
namespace {

// libsndfile writes through these callbacks into a text held in memory.
struct MemoryFile {
    // The file's content; position is where the next read or write begins, and after a seek it may
    // lie past the end.
    std::string bytes;
    sf_count_t position = 0;
};

sf_count_t length_of(void* user) { return static_cast<MemoryFile*>(user)->bytes.size(); }

sf_count_t seek_in(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? file->position
                                           : static_cast<sf_count_t>(file->bytes.size());
    // A seek before the start lands at 0; a seek past the end is kept, and a later write fills the
    // gap with the zero bytes that resize adds.
    file->position = std::max<sf_count_t>(0, base + offset);
    return file->position;
}

sf_count_t read_from(void* destination, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
    // Reads at most what lies between position and the end; at or past the end this gives 0.
    sf_count_t n = std::clamp<sf_count_t>(size - file->position, 0, count);
    std::memcpy(destination, file->bytes.data() + file->position, static_cast<size_t>(n));
    file->position += n;
    return n;
}

sf_count_t write_to(const void* source, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    // Grows the text only to cover the write, so writing back over a header keeps the length while
    // appending extends it.
    size_t end = static_cast<size_t>(file->position + count);
    if (end > file->bytes.size()) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, source, static_cast<size_t>(count));
    file->position += count;
    return count;
}

sf_count_t position_of(void* user) { return static_cast<MemoryFile*>(user)->position; }

}  // namespace

std::string encode_tone(const Tone& tone, SoundFormat format) {
    SF_INFO info{};
    info.samplerate = tone.sample_rate;
    info.channels = tone.channels;
    info.format = format == SoundFormat::wav ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16)
                                             : (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    SF_VIRTUAL_IO io{length_of, seek_in, read_from, write_to, position_of};
    MemoryFile file;
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (sound == nullptr) {
        throw std::runtime_error(std::string("libsndfile cannot write the tone: ") +
                                 sf_strerror(nullptr));
    }
    // Frames, not samples: 20 seconds at 44100 Hz give 882000 frames, each holding one sample per
    // channel.
    const sf_count_t frames = static_cast<sf_count_t>(tone.seconds * tone.sample_rate);
    const sf_count_t block = 4096;
    std::vector<float> samples;
    // Blocks of 4096 frames bound the buffer; the last block is shorter, so 882000 frames end with
    // a block of 1360.
    for (sf_count_t start = 0; start < frames; start += block) {
        sf_count_t n = std::min(block, frames - start);
        samples.assign(static_cast<size_t>(n * tone.channels), 0.0f);
        for (sf_count_t i = 0; i < n; ++i) {
            // Time comes from the absolute frame index, so the sine continues across blocks
            // without a jump.
            double t = static_cast<double>(start + i) / tone.sample_rate;
            float value = static_cast<float>(tone.amplitude *
                                             std::sin(2.0 * std::numbers::pi * tone.frequency * t));
            // The same value goes into every channel of the interleaved frame.
            for (int c = 0; c < tone.channels; ++c) samples[i * tone.channels + c] = value;
        }
        if (sf_writef_float(sound, samples.data(), n) != n) {
            sf_close(sound);
            throw std::runtime_error("libsndfile failed writing the tone");
        }
    }
    sf_close(sound);
    // Moved out, since file is not used after sf_close.
    return std::move(file.bytes);
}

}  // namespace e2e
