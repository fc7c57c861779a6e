// One step of the music's conversion: an SDL audio stream from one sample type, channel count
// and rate to 32-bit floating point at another, with the count of frames that went through it,
// so that its end gives every frame that its input makes and none that silence after it makes,
// and its start none of what frames put ahead of the input make.
// Made on the main thread for the music's first frames and on the audio thread where a chained
// stream's link brings a format of its own; used on the audio thread.
#pragma once

#include <SDL_audio.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/result.h"

namespace audio {

struct StepFormat {
    SDL_AudioFormat sample_type = AUDIO_F32SYS;
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
};

class ConversionStep {
  public:
    // Into 32-bit floating point; fails when SDL cannot make the stream.
    static Result<ConversionStep> make(StepFormat from, StepFormat to);

    // The input frames to put next for more output, at most `most`: where the step resamples,
    // what completes SDL's next piece, since SDL converts nothing before.
    std::size_t input_wanted(std::size_t output_wanted, std::size_t most) const;
    // Takes frame_count frames of the input format. False when SDL refuses them.
    bool put(const void* frames, std::size_t frame_count);
    // Before any input: takes frames that come before it, whose first output_frames frames of
    // output are dropped rather than given. False when SDL refuses them.
    bool put_ahead(const void* frames, std::size_t frame_count, std::uint64_t output_frames);
    // No input follows; its frames make output_frames frames in all.
    void end_input(std::uint64_t output_frames);
    bool input_ended() const { return input_ended_; }
    // After the input's end, silence that brings its last frames out of the resampler, one
    // piece at a time. Where SDL refuses it, or where it goes on far past what any filter holds,
    // the step ends with what it has ready.
    void drain();

    // Output frames ready to be taken: none beyond the input's own.
    std::size_t ready() const;
    // Takes up to frame_count of them into `into`; yields how many it took.
    std::size_t take(float* into, std::size_t frame_count);
    // Every frame that the input makes is ready or taken: nothing more is to come.
    bool complete() const { return input_ended_ && ready() >= output_frames_ - taken_; }
    // Every frame that the input makes has been taken.
    bool finished() const { return input_ended_ && taken_ >= output_frames_; }
    bool resamples() const { return piece_frames_ > 0; }

  private:
    struct FreeStream {
        void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
    };
    using Stream = std::unique_ptr<SDL_AudioStream, FreeStream>;

    ConversionStep(Stream stream, StepFormat from, StepFormat to);
    // SDL's output frames, of the input and of what came before it.
    std::size_t made() const;
    std::size_t available() const;
    void drop_ahead(float* room, std::size_t room_frames);

    Stream stream_;
    std::size_t in_frame_bytes_;
    std::size_t out_frame_bytes_;
    // SDL resamples its input in pieces of this many frames, 0 where the rates are the same.
    std::size_t piece_frames_;
    std::size_t staged_ = 0;  // frames of an unfinished piece that SDL keeps aside
    std::uint64_t silence_ = 0;
    std::uint64_t ahead_ = 0;  // output frames of what came before the input, still to drop
    std::uint64_t taken_ = 0;
    std::uint64_t output_frames_ = 0;
    bool input_ended_ = false;
};

}  // namespace audio
