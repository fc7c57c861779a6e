/*
 * Builds recognition failures for a header's format and for a WAV header that libsndfile refused,
 * every description starting with the shared prefix.
 */
#include "platform/decode/decode_failures.h"

#include "platform/decode/sample_format.h"

namespace decode {

Result<Done> check_playable(std::uint32_t channels, std::uint32_t sample_rate) {
    const std::string prefix = "unrecognised audio format: ";
    // The zero checks come first, so zero channels is reported even when the rate is also out of
    // range.
    if (channels == 0) return Failure{prefix + "the header declares zero channels"};
    if (sample_rate == 0) return Failure{prefix + "the header declares a zero sample rate"};
    if (channels > max_channels) {
        return Failure{prefix + std::to_string(channels) + " channels, more than the " +
                       std::to_string(max_channels) + " that can be played"};
    }
    if (sample_rate > max_sample_rate) {
        return Failure{prefix + "a sample rate of " + std::to_string(sample_rate) +
                       " Hz, more than " + std::to_string(max_sample_rate)};
    }
    return Done{};
}

Failure wav_header_failure(const char* library_text) {
    std::string description = failure_text::wav_header;
    // A null or empty text leaves the plain description; "no complete data chunk" gives the
    // description followed by that text in brackets.
    if (library_text != nullptr && library_text[0] != '\0') {
        description += " (";
        description += library_text;
        description += ")";
    }
    return Failure{description};
}

}  // namespace decode
