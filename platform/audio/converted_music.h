// The music as the mixer takes it: the decoder's 16-bit samples converted to 32-bit floating
// point in the mix format, by SDL's audio stream conversion. Made on the main thread by the
// append; decoded, converted and mixed on the audio thread.
#pragma once

#include <SDL_audio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/mix_format.h"
#include "platform/decode/music_decoder.h"
#include "platform/result.h"

namespace audio {

class ConvertedMusic {
public:
    // Fails when SDL cannot convert from the music's format.
    static Result<ConvertedMusic> wrap(decode::MusicDecoder music, MixFormat mix);

    // Adds the next frame_count frames of the music into mix (frame_count * mix channels
    // values), decoding as much as that needs. False once the music has given all it has.
    // scratch is the mixer's, reused from call to call.
    bool mix_into(float* mix, std::size_t frame_count, std::vector<float>& scratch);

private:
    struct FreeStream {
        void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
    };

    ConvertedMusic(decode::MusicDecoder music, MixFormat mix, SDL_AudioStream* stream);
    // Feeds the conversion until it holds wanted_bytes or the music has no more.
    void decode_until(int wanted_bytes);

    decode::MusicDecoder music_;
    MixFormat mix_;
    std::unique_ptr<SDL_AudioStream, FreeStream> stream_;
    std::vector<std::int16_t> decoded_;
    bool drained_ = false;
};

}  // namespace audio
