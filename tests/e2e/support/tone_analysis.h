// Tells what a recording of the sound server's sink holds: its loudness and the pitch of the tone
// in it. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// One channel of raw interleaved signed 16-bit little-endian frames, as floats in [-1, 1].
std::vector<float> channel_of_s16le(const std::string& raw, int channels, int channel);

double root_mean_square(const std::vector<float>& samples);

// The frequency in hertz of the tone that the samples hold, from the times between rising zero
// crossings (interpolated between samples); 0 with too few crossings.
double tone_frequency(const std::vector<float>& samples, int sample_rate);

}  // namespace e2e
