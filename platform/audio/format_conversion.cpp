#include "platform/audio/format_conversion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace audio {
namespace {

// Frames read from the source, or moved from one step to the next, at a time.
constexpr std::size_t chunk_frames = 4096;

// From 1 Hz to the highest rate, which the decoder and the mix share.
constexpr double widest_ratio() { return static_cast<double>(decode::max_sample_rate); }
constexpr double widest_reach(double ratio, std::size_t steps) {
    return steps == 0 ? 1.0 : ratio * widest_reach(ratio, steps - 1);
}
static_assert(widest_reach(max_step_up, max_steps) >= widest_ratio() &&
                  widest_reach(max_step_ratio, max_steps) >= widest_ratio(),
              "every pair of rates that the decoder and the mix take must convert");

bool within_one_step(std::uint32_t from, std::uint32_t to) {
    const double ratio = static_cast<double>(to) / from;
    return ratio <= max_step_up && ratio >= 1.0 / max_step_ratio;
}

// The rates that the steps convert between, from the source's to the mix's: as few steps as the
// bounds on one step allow, each of about the same ratio, on whole hertz. Yields the number of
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
    FormatConversion conversion(from);
    std::array<std::uint32_t, max_steps + 1>& rates = conversion.rates_;
    const std::size_t steps = from.sample_rate > 0 && to.sample_rate > 0
                                  ? plan_rates(from.sample_rate, to.sample_rate, rates)
                                  : 0;
    if (steps == 0) {
        return Failure{"no conversion from " + std::to_string(from.sample_rate) + " Hz to " +
                       std::to_string(to.sample_rate) + " Hz"};
    }
    // The first step also converts the sample type; the steps between carry the fewer of the
    // two channel counts, which the last step brings to the mix's.
    const std::uint16_t between = std::min(from.channels, to.channels);
    conversion.steps_.reserve(steps);
    for (std::size_t k = 0; k < steps; ++k) {
        const StepFormat input = k == 0 ? StepFormat{AUDIO_S16SYS, from.channels, rates[k]}
                                        : StepFormat{AUDIO_F32SYS, between, rates[k]};
        const std::uint16_t channels = k + 1 == steps ? to.channels : between;
        auto step = ConversionStep::make(input, {AUDIO_F32SYS, channels, rates[k + 1]});
        if (!step) return step.failure();
        conversion.steps_.push_back(std::move(step).value());
    }
    conversion.decoded_.resize(chunk_frames * from.channels);
    if (steps > 1) conversion.passing_.resize(chunk_frames * between);
    return conversion;
}

void FormatConversion::lead_in(std::span<const std::int16_t> frames) {
    const std::size_t count = frames.size() / from_.channels;
    if (count == 0 || !filters_across_joins()) return;
    // What the lead makes, rounded to whole frames of the mix: the link's first frame comes up
    // to half a mix frame early or late, and the link still makes exactly its own frames.
    const auto made = std::llround(static_cast<double>(count) * rates_[1] / rates_[0]);
    failed_ = !steps_[0].put_ahead(frames.data(), count, static_cast<std::uint64_t>(made));
}

std::size_t FormatConversion::take(float* into, std::size_t frame_count, SourceFrames& source) {
    fill(steps_.size() - 1, frame_count, source);
    return steps_.back().take(into, frame_count);
}

void FormatConversion::fill(std::size_t step, std::size_t wanted, SourceFrames& source) {
    ConversionStep& filled = steps_[step];
    while (!failed_ && filled.ready() < wanted && !filled.complete()) {
        if (filled.input_ended()) {
            filled.drain();
        } else {
            feed(step, wanted, source);
        }
    }
}

void FormatConversion::feed(std::size_t step, std::size_t wanted, SourceFrames& source) {
    ConversionStep& fed = steps_[step];
    const std::size_t frames = fed.input_wanted(wanted, chunk_frames);
    if (step == 0) {
        const std::size_t got = source.read(decoded_.data(), frames);
        source_frames_ += got;
        if (got == 0) {
            fed.end_input(frames_made_by(step));
            const auto after =
                filters_across_joins() ? source.after_end() : std::span<const std::int16_t>{};
            if (!after.empty()) failed_ = !fed.put(after.data(), after.size() / from_.channels);
        } else if (!fed.put(decoded_.data(), got)) {
            failed_ = true;
        }
        return;
    }
    ConversionStep& before = steps_[step - 1];
    fill(step - 1, frames, source);
    const std::size_t got = before.take(passing_.data(), frames);
    if (got > 0) {
        failed_ = failed_ || !fed.put(passing_.data(), got);
    } else if (before.finished()) {
        fed.end_input(frames_made_by(step));
    } else {
        failed_ = true;
    }
}

std::uint64_t FormatConversion::frames_made_by(std::size_t step) const {
    const std::uint64_t to = rates_[step + 1], from = rates_[0];
    return (source_frames_ * to + from - 1) / from;
}

}  // namespace audio
