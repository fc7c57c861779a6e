// The channel count and sample rate of a run of frames: of the decoded music, and of the mix
// that the audio engine converts it to. A chained Ogg stream's links each have their own, so the
// decoder tells it for the frames that come next as well as the one that its header states.
// Also the bounds of a format that can be played. Any thread.
#pragma once

#include <cstdint>

namespace decode {

struct SampleFormat {
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    bool operator==(const SampleFormat&) const = default;
};

// The most that the audio engine converts from and mixes in: SDL's conversions handle one to
// eight channels. The decoder refuses a file beyond these, so that every format it yields is one
// the engine takes, and they bound every buffer sized from a file's header. They live here, with
// the format that the decoder and the engine share, rather than in the engine: the decoder is
// built and fuzzed without the engine and depends on nothing of it.
inline constexpr std::uint16_t max_channels = 8;
inline constexpr std::uint32_t max_sample_rate = 384000;

}  // namespace decode
