/*
 * Checks a device's channel count and rate against the engine's limits, giving a MixFormat or a
 * failure naming both values, and words the failure when the device does not open.
 */
#include "platform/audio/mix_format.h"

namespace audio {

Result<MixFormat> check_mix_format(int channels, int sample_rate) {
    // A rate below 1 fails before the unsigned cast, so the cast only sees positive values.
    if (channels < 1 || channels > decode::max_channels || sample_rate < 1 ||
        static_cast<std::uint32_t>(sample_rate) > decode::max_sample_rate) {
        return Failure{"unsupported mix format: " + std::to_string(channels) + " channels at " +
                       std::to_string(sample_rate) + " Hz"};
    }
    return MixFormat{static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(sample_rate)};
}

Failure device_open_failure(const std::string& reason) {
    return Failure{"audio output device did not open: " + reason};
}

}  // namespace audio
