#include "platform/audio/converted_music.h"

#include <algorithm>
#include <utility>

#include "platform/decode/sample_format.h"

namespace audio {
namespace {
// Frames decoded at a time. The buffer, made at the append, holds them in any format that a
// later link may bring.
constexpr std::size_t chunk_frames = 4096;
}  // namespace

Result<ConvertedMusic> ConvertedMusic::wrap(decode::MusicDecoder music, MixFormat mix) {
    // The stated format: asking for the next frames' would decode them here, on the main thread.
    // A first link that differs from it is met on the audio thread like any later one.
    auto conversion =
        FormatConversion::make(decode::SampleFormat{music.channels(), music.sample_rate()}, mix);
    if (!conversion) return conversion.failure();
    return ConvertedMusic(std::move(music), mix, std::move(conversion).value());
}

ConvertedMusic::ConvertedMusic(decode::MusicDecoder music, MixFormat mix,
                               FormatConversion conversion)
    : music_(std::move(music)),
      mix_(mix),
      conversion_(std::move(conversion)),
      decoded_(chunk_frames * decode::max_channels) {}

void ConvertedMusic::decode_until(std::size_t wanted_frames) {
    while (!conversion_flushed_) {
        const std::size_t available = conversion_.available_frames();
        if (available >= wanted_frames) return;
        const decode::SampleFormat format = music_.next_format();
        if (format != conversion_.source_format()) {
            conversion_.flush();
            conversion_flushed_ = true;
            return;
        }
        // Just enough source frames for what is missing, so that a low source rate does not
        // make the conversion's output, and its buffers, grow far past one turn's need.
        const std::uint64_t needed =
            (wanted_frames - available) * std::uint64_t{format.sample_rate} / mix_.sample_rate + 1;
        const auto ask = static_cast<std::size_t>(std::min<std::uint64_t>(needed, chunk_frames));
        const std::size_t got = music_.read(decoded_.data(), ask);
        if (got == 0 || !conversion_.put(decoded_.data(), got)) {
            conversion_.flush();
            conversion_flushed_ = true;
            music_ended_ = true;
        }
    }
}

bool ConvertedMusic::convert_next_link() {
    auto next = FormatConversion::make(music_.next_format(), mix_);
    if (!next) return false;
    conversion_ = std::move(next).value();
    conversion_flushed_ = false;
    return true;
}

bool ConvertedMusic::mix_into(float* mix, std::size_t frame_count, std::vector<float>& scratch) {
    const std::size_t channels = mix_.channels;
    if (scratch.size() < frame_count * channels) scratch.resize(frame_count * channels);
    std::size_t done = 0;
    bool converted_anew = false;
    for (;;) {
        decode_until(frame_count - done);
        const std::size_t got = conversion_.take(scratch.data(), frame_count - done);
        float* out = mix + done * channels;
        for (std::size_t i = 0; i < got * channels; ++i) out[i] += scratch[i];
        done += got;
        if (!conversion_flushed_ || conversion_.available_frames() > 0) return true;
        if (music_ended_) return false;
        // A link of another format follows. Its conversion is made here, on the audio thread,
        // at most once a turn: links shorter than a turn wait for the next one, so that a
        // stream of many tiny links makes a gap rather than a turn that never ends.
        if (converted_anew) return true;
        if (!convert_next_link()) return false;
        converted_anew = true;
        if (done == frame_count) return true;
    }
}

}  // namespace audio
