// The conversion of the music's 16-bit frames in one source format into 32-bit floating-point
// frames in the mix format, by SDL's audio streams: one step, or several one after the other
// where the two rates lie further apart than one step takes them. Each step is given only what
// the one after it needs for the frames asked for, so that no call converts far more than it
// gives. Where the source is a link of a chained stream, a single resampling step is given the
// music on either side of the link, so that it filters a join as the music goes on. Made on the
// main thread for the music's first frames and on the audio thread where a chained stream's link
// brings a format of its own; used on the audio thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio/conversion_step.h"
#include "platform/audio/mix_format.h"
#include "platform/decode/sample_format.h"
#include "platform/result.h"

namespace audio {

// libsamplerate, which resamples for SDL here, converts by a ratio of at most 256 either way;
// beyond that it gives nothing at all.
inline constexpr double max_step_ratio = 256.0;
// SDL gives what a whole piece of 512 input frames makes at once (conversion_step.cpp): going up
// by at most 8, a step's piece makes no more than 4096 frames, two turns' worth of the mixer at
// 48 kHz, however low the source's rate.
inline constexpr double max_step_up = 8.0;
// Enough for the widest conversion, between 1 Hz and the highest rate that a format may have.
inline constexpr std::size_t max_steps = 7;

// Where the conversion takes its source frames from: the music's frames of its format.
class SourceFrames {
  public:
    // Up to frame_count frames into `into` (frame_count times the format's channel count
    // values); 0 once no more frames of the format follow.
    virtual std::size_t read(std::int16_t* into, std::size_t frame_count) = 0;
    // Once read has given 0: the music that follows, roughly in the format, for the resampler
    // to see beyond the last frame; empty where the music ends.
    virtual std::span<const std::int16_t> after_end() = 0;

  protected:
    ~SourceFrames() = default;
};

class FormatConversion {
  public:
    // Fails when SDL cannot make one of the steps.
    static Result<FormatConversion> make(decode::SampleFormat from, MixFormat to);

    decode::SampleFormat source_format() const { return from_; }

    // Before the first take: the music just before the source's first frame, in its format,
    // for the resampler to see there; what it makes is not given.
    void lead_in(std::span<const std::int16_t> frames);

    // Takes up to frame_count mix frames into `into`, reading from the source as much as they
    // need; fewer only once the conversion has given every frame that the source's frames make.
    std::size_t take(float* into, std::size_t frame_count, SourceFrames& source);
    // Every frame of the source has been given, or SDL refused some of them.
    bool finished() const { return failed_ || steps_.back().finished(); }
    bool failed() const { return failed_; }

  private:
    explicit FormatConversion(decode::SampleFormat from) : from_(from) {}
    // Only a conversion of one resampling step is given the music beyond the source's ends.
    // Several steps are drained with silence as at the music's own ends, so that their joins
    // ring as any start or end does: each step would have to carry the context and drop what it
    // makes. A step that does not resample needs none.
    bool filters_across_joins() const { return steps_.size() == 1 && steps_[0].resamples(); }
    // Gives the step what it needs for `wanted` frames ready, or for all that it will give.
    void fill(std::size_t step, std::size_t wanted, SourceFrames& source);
    // Puts the step's next input: source frames, or what the step before it gives.
    void feed(std::size_t step, std::size_t wanted, SourceFrames& source);
    // The output frames of the step that the source's frames so far make: each step's frames
    // start with the source's first frame, so the source's length decides the length of all.
    std::uint64_t frames_made_by(std::size_t step) const;

    decode::SampleFormat from_;
    std::array<std::uint32_t, max_steps + 1> rates_{};
    std::vector<ConversionStep> steps_;
    std::uint64_t source_frames_ = 0;
    std::vector<std::int16_t> decoded_;  // source frames on their way into the first step
    std::vector<float> passing_;         // frames on their way between two steps
    bool failed_ = false;
};

}  // namespace audio
