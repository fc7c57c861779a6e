// The device's mix format (channel count and sample rate), the check that the engine can mix in
// it, and the engine's failure descriptions. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/decode/sample_format.h"
#include "platform/result.h"

namespace audio {

// A format like the music's own, so that the two compare directly.
using MixFormat = decode::SampleFormat;

// The format as the sound server gives it, or the engine's own failure for a format it does not
// mix in: one beyond decode::max_channels or decode::max_sample_rate.
Result<MixFormat> check_mix_format(int channels, int sample_rate);

// The reason when the sound server let the device's opening wait past its answer bound.
inline constexpr const char* server_did_not_answer = "the sound server did not answer in time";

// The device would not open; carries SDL's reason, or server_did_not_answer.
Failure device_open_failure(const std::string& reason);

}  // namespace audio
