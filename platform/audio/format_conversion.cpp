#include "platform/audio/format_conversion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace audio {
namespace {

// Frames moved from one step to the next at a time.
constexpr std::size_t passing_frames = 4096;

// From 1 Hz to the highest rate, which the decoder and the mix share.
constexpr double widest_ratio() { return static_cast<double>(decode::max_sample_rate); }
constexpr double widest_reach(std::size_t steps) {
    return steps == 0 ? 1.0 : max_step_ratio * widest_reach(steps - 1);
}
static_assert(widest_reach(max_steps) >= widest_ratio(),
              "every pair of rates that the decoder and the mix take must convert");

bool within_one_step(std::uint32_t from, std::uint32_t to) {
    const double ratio = static_cast<double>(to) / from;
    return ratio <= max_step_ratio && ratio >= 1.0 / max_step_ratio;
}

// The rates that the steps convert between, from the source's to the mix's: as few steps as the
// bound on one step allows, each of about the same ratio, on whole hertz. Yields the number of
// steps, 0 where max_steps are not enough.
std::size_t plan_rates(std::uint32_t from, std::uint32_t to,
                       std::array<std::uint32_t, max_steps + 1>& rates) {
    const double ratio = static_cast<double>(to) / from;
    for (std::size_t steps = 1; steps <= max_steps; ++steps) {
        rates[0] = from;
        rates[steps] = to;
        for (std::size_t k = 1; k < steps; ++k) {
            const double exponent = static_cast<double>(k) / static_cast<double>(steps);
            rates[k] = static_cast<std::uint32_t>(std::lround(from * std::pow(ratio, exponent)));
        }
        bool fits = true;
        for (std::size_t k = 0; k < steps; ++k) {
            fits = fits && within_one_step(rates[k], rates[k + 1]);
        }
        if (fits) return steps;
    }
    return 0;
}

}  // namespace

Result<FormatConversion> FormatConversion::make(decode::SampleFormat from, MixFormat to) {
    std::array<std::uint32_t, max_steps + 1> rates{};
    const std::size_t steps = from.sample_rate > 0 && to.sample_rate > 0
                                  ? plan_rates(from.sample_rate, to.sample_rate, rates)
                                  : 0;
    if (steps == 0) {
        return Failure{"no conversion from " + std::to_string(from.sample_rate) + " Hz to " +
                       std::to_string(to.sample_rate) + " Hz"};
    }
    FormatConversion conversion(from, to);
    for (std::size_t k = 0; k < steps; ++k) {
        // The first step also converts the sample type and the channel count.
        const bool first = k == 0;
        SDL_AudioStream* stream = SDL_NewAudioStream(
            first ? AUDIO_S16SYS : AUDIO_F32SYS,
            static_cast<Uint8>(first ? from.channels : to.channels), static_cast<int>(rates[k]),
            AUDIO_F32SYS, static_cast<Uint8>(to.channels), static_cast<int>(rates[k + 1]));
        if (stream == nullptr) return Failure{SDL_GetError()};
        conversion.steps_[k].reset(stream);
    }
    conversion.step_count_ = steps;
    if (steps > 1) conversion.passing_.resize(passing_frames * to.channels);
    return conversion;
}

bool FormatConversion::put(const std::int16_t* frames, std::size_t frame_count) {
    const auto bytes = static_cast<int>(frame_count * from_.channels * sizeof(std::int16_t));
    if (SDL_AudioStreamPut(steps_[0].get(), frames, bytes) != 0) return false;
    for (std::size_t k = 0; k + 1 < step_count_; ++k) {
        if (!pass_on(k)) return false;
    }
    return true;
}

void FormatConversion::flush() {
    // SDL 2.26 flushes the frames that a resampling stream holds back for its filter (512 at its
    // input rate, more where it steps down) only while its staging buffer is not empty, and that
    // buffer is empty whenever the frames put so far came in pieces larger than it or filled it
    // exactly: the music's last moments would be lost, a quarter of a second at 2 kHz. One frame
    // of silence put first keeps it from being empty.
    static constexpr float silent_frame[decode::max_channels] = {};
    for (std::size_t k = 0; k < step_count_; ++k) {
        const std::size_t frame_bytes =
            k == 0 ? from_.channels * sizeof(std::int16_t) : to_.channels * sizeof(float);
        SDL_AudioStreamPut(steps_[k].get(), silent_frame, static_cast<int>(frame_bytes));
        SDL_AudioStreamFlush(steps_[k].get());
        if (k + 1 < step_count_) pass_on(k);
    }
}

bool FormatConversion::pass_on(std::size_t step) {
    const auto piece_bytes = static_cast<int>(passing_.size() * sizeof(float));
    for (;;) {
        const int got = SDL_AudioStreamGet(steps_[step].get(), passing_.data(), piece_bytes);
        if (got < 0) return false;
        if (got == 0) return true;
        if (SDL_AudioStreamPut(steps_[step + 1].get(), passing_.data(), got) != 0) return false;
    }
}

std::size_t FormatConversion::available_frames() const {
    const int bytes = SDL_AudioStreamAvailable(steps_[step_count_ - 1].get());
    return static_cast<std::size_t>(std::max(bytes, 0)) / (to_.channels * sizeof(float));
}

std::size_t FormatConversion::take(float* into, std::size_t frame_count) {
    const std::size_t frame_bytes = to_.channels * sizeof(float);
    const int got = SDL_AudioStreamGet(steps_[step_count_ - 1].get(), into,
                                       static_cast<int>(frame_count * frame_bytes));
    return got > 0 ? static_cast<std::size_t>(got) / frame_bytes : 0;
}

}  // namespace audio
