/*
 * Measures a recording: channel_of_s16le splits one channel out of raw frames as floats, which
 * root_mean_square turns into loudness and tone_frequency into pitch.
 */
#include "tests/e2e/support/tone_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace e2e {

std::vector<float> channel_of_s16le(const std::string& raw, int channels, int channel) {
    const size_t frame_bytes = 2 * static_cast<size_t>(channels);
    std::vector<float> samples;
    samples.reserve(raw.size() / frame_bytes);
    // Starts at the channel's byte offset; a sample whose second byte is missing is dropped.
    for (size_t at = 2 * static_cast<size_t>(channel); at + 1 < raw.size(); at += frame_bytes) {
        auto low = static_cast<uint8_t>(raw[at]);
        auto high = static_cast<uint8_t>(raw[at + 1]);
        // Bytes 0x00 0x80 give -32768, so the range reaches -1.0 but stops just short of 1.0.
        auto value = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
        samples.push_back(static_cast<float>(value) / 32768.0f);
    }
    return samples;
}

double root_mean_square(const std::vector<float>& samples) {
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double tone_frequency(const std::vector<float>& samples, int sample_rate) {
    std::vector<double> crossings;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            // Where the line between the two samples meets zero: -0.2 then 0.6 gives 0.25.
            double fraction = samples[i - 1] / (samples[i - 1] - samples[i]);
            crossings.push_back(static_cast<double>(i - 1) + fraction);
        }
    }
    // The median over spans of a few periods: a short gap in the sound moves a few spans only.
    constexpr size_t periods = 8;
    if (crossings.size() <= periods) return 0.0;
    std::vector<double> spans;
    for (size_t i = 0; i + periods < crossings.size(); ++i) {
        spans.push_back(crossings[i + periods] - crossings[i]);
    }
    std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
    // A 1000 Hz tone at 22050 Hz spans 176.4 samples per 8 periods: 8 * 22050 / 176.4 = 1000.
    return periods * sample_rate / spans[spans.size() / 2];
}

}  // namespace e2e
