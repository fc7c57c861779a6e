// The audio file decoder's failure descriptions, in one place. Every recognition failure starts
// with "unrecognised audio format: ". Used on the main thread and the audio thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace decode {

namespace failure_text {
inline constexpr const char* neither_format =
    "unrecognised audio format: neither WAV nor Ogg Vorbis";
inline constexpr const char* wav_header = "unrecognised audio format: WAV header does not decode";
inline constexpr const char* vorbis_headers =
    "unrecognised audio format: Ogg stream without valid Vorbis headers";
}  // namespace failure_text

// Refuses what cannot be played: zero channels or a zero sample rate (which would divide by zero
// further on), or more channels or a higher sample rate than a playable format has.
Result<Done> check_playable(std::uint32_t channels, std::uint32_t sample_rate);

// The WAV failure for libsndfile's own description of why it refused the header.
Failure wav_header_failure(const char* library_text);

// A format attempt's failure when the content is not of that format at all, as opposed to
// content of that format that cannot be played (a failure with a description).
inline Failure other_format() { return Failure{}; }
inline bool is_other_format(const Failure& failure) { return failure.description.empty(); }

}  // namespace decode
