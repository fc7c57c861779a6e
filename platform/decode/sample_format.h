// The channel count and sample rate of a run of frames: of the decoded music, and of the mix
// that the audio engine converts it to. A chained Ogg stream's links each have their own, so the
// decoder tells it for the frames that come next as well as the one that its header states.
// Any thread.
#pragma once

#include <cstdint>

namespace decode {

struct SampleFormat {
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    bool operator==(const SampleFormat&) const = default;
};

}  // namespace decode
