// The conversion of the music's 16-bit frames in one source format into 32-bit floating-point
// frames in the mix format, by SDL's audio streams: one stream, or several one after the other
// where the two rates lie further apart than one resampling step may take them. Made on the main
// thread for the music's first frames and on the audio thread where a chained stream's link
// brings a format of its own; used on the audio thread.
#pragma once

#include <SDL_audio.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/mix_format.h"
#include "platform/decode/sample_format.h"
#include "platform/result.h"

namespace audio {

// libsamplerate, which resamples for SDL here, converts by a ratio of at most 256 either way;
// beyond that it gives nothing at all.
inline constexpr double max_step_ratio = 256.0;
// Enough for the widest conversion, between 1 Hz and the highest rate that a format may have.
inline constexpr std::size_t max_steps = 3;

class FormatConversion {
  public:
    // Fails when SDL cannot make one of the steps.
    static Result<FormatConversion> make(decode::SampleFormat from, MixFormat to);

    decode::SampleFormat source_format() const { return from_; }

    // Takes frame_count frames of the source format. False when SDL refuses them.
    bool put(const std::int16_t* frames, std::size_t frame_count);
    // Ends the input: what the steps hold back for their filters becomes available.
    void flush();
    // Mix frames ready to be taken.
    std::size_t available_frames() const;
    // Takes up to frame_count mix frames into `into`; yields how many it took.
    std::size_t take(float* into, std::size_t frame_count);

  private:
    struct FreeStream {
        void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
    };
    using Stream = std::unique_ptr<SDL_AudioStream, FreeStream>;

    FormatConversion(decode::SampleFormat from, MixFormat to) : from_(from), to_(to) {}
    // Moves all that a step has converted on into the step after it.
    bool pass_on(std::size_t step);

    decode::SampleFormat from_;
    MixFormat to_;
    std::array<Stream, max_steps> steps_;
    std::size_t step_count_ = 0;
    std::vector<float> passing_;  // frames on their way between two steps
};

}  // namespace audio
