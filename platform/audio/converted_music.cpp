#include "platform/audio/converted_music.h"

#include <algorithm>
#include <utility>

namespace audio {
namespace {
// Frames decoded at a time: one chunk's buffer is made at the append, none on the audio thread.
constexpr std::size_t chunk_frames = 4096;
}  // namespace

Result<ConvertedMusic> ConvertedMusic::wrap(decode::MusicDecoder music, MixFormat mix) {
    SDL_AudioStream* stream = SDL_NewAudioStream(
        AUDIO_S16SYS, static_cast<Uint8>(music.channels()), static_cast<int>(music.sample_rate()),
        AUDIO_F32SYS, static_cast<Uint8>(mix.channels), static_cast<int>(mix.sample_rate));
    if (stream == nullptr) return Failure{SDL_GetError()};
    return ConvertedMusic(std::move(music), mix, stream);
}

ConvertedMusic::ConvertedMusic(decode::MusicDecoder music, MixFormat mix, SDL_AudioStream* stream)
    : music_(std::move(music)),
      mix_(mix),
      stream_(stream),
      decoded_(chunk_frames * music_.channels()) {}

void ConvertedMusic::decode_until(int wanted_bytes) {
    const int mix_frame_bytes = mix_.channels * static_cast<int>(sizeof(float));
    while (!drained_) {
        const int available = SDL_AudioStreamAvailable(stream_.get());
        if (available >= wanted_bytes) return;
        // Just enough source frames for what is missing, so that a low source rate does not
        // make the conversion's output, and its buffers, grow far past one turn's need.
        const auto missing =
            static_cast<std::uint64_t>((wanted_bytes - available) / mix_frame_bytes);
        const std::uint64_t needed = missing * music_.sample_rate() / mix_.sample_rate + 1;
        const std::size_t ask =
            static_cast<std::size_t>(std::min<std::uint64_t>(needed, chunk_frames));
        const std::size_t got = music_.read(decoded_.data(), ask);
        const int bytes = static_cast<int>(got * music_.channels() * sizeof(std::int16_t));
        if (got == 0 || SDL_AudioStreamPut(stream_.get(), decoded_.data(), bytes) != 0) {
            SDL_AudioStreamFlush(stream_.get());
            drained_ = true;
        }
    }
}

bool ConvertedMusic::mix_into(float* mix, std::size_t frame_count, std::vector<float>& scratch) {
    const std::size_t samples = frame_count * mix_.channels;
    if (scratch.size() < samples) scratch.resize(samples);
    const int wanted_bytes = static_cast<int>(samples * sizeof(float));
    decode_until(wanted_bytes);
    const int got = SDL_AudioStreamGet(stream_.get(), scratch.data(), wanted_bytes);
    if (got < 0) return false;
    const std::size_t got_samples = static_cast<std::size_t>(got) / sizeof(float);
    for (std::size_t i = 0; i < got_samples; ++i) mix[i] += scratch[i];
    return !(drained_ && SDL_AudioStreamAvailable(stream_.get()) == 0);
}

}  // namespace audio
