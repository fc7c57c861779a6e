#include "platform/audio/conversion_step.h"

#include <algorithm>
#include <utility>

#include "platform/decode/sample_format.h"

namespace audio {
namespace {

// SDL 2.26 resamples a stream's input in pieces: it gathers what it is given until a piece is
// complete and holds the last piece back as its filter's look-ahead, so that nothing comes out
// before two pieces went in. A piece is 512 frames, more where the stream steps down, as many as
// make 512 frames at its output (SDL_audiocvt.c, ResamplerPadding).
constexpr std::size_t piece_frames_of(std::uint32_t from, std::uint32_t to) {
    constexpr std::size_t frames = 512;
    if (from == to) return 0;
    if (from < to) return frames;
    return (frames * from + to - 1) / to;
}

// libsamplerate's fastest converter holds about 20 frames of its input (many more where it steps
// down: as many as make 20 at its output) until more input or its end comes, and SDL never gives
// it the end. With SDL's held-back piece and an unfinished piece, three pieces of silence bring
// out every frame of the input; a fourth is margin.
constexpr std::uint64_t most_silent_pieces = 4;

// Silence for any input format, put a part of a piece at a time.
constexpr std::size_t silent_frames = 512;
alignas(16) const float silence[silent_frames * decode::max_channels] = {};

std::size_t frame_bytes(StepFormat format) {
    return format.channels * static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format.sample_type) / 8);
}

}  // namespace

Result<ConversionStep> ConversionStep::make(StepFormat from, StepFormat to) {
    SDL_AudioStream* stream = SDL_NewAudioStream(
        from.sample_type, static_cast<Uint8>(from.channels), static_cast<int>(from.sample_rate),
        AUDIO_F32SYS, static_cast<Uint8>(to.channels), static_cast<int>(to.sample_rate));
    if (stream == nullptr) return Failure{SDL_GetError()};
    return ConversionStep(Stream(stream), from, to);
}

ConversionStep::ConversionStep(Stream stream, StepFormat from, StepFormat to)
    : stream_(std::move(stream)),
      in_frame_bytes_(frame_bytes(from)),
      out_frame_bytes_(to.channels * sizeof(float)),
      piece_frames_(piece_frames_of(from.sample_rate, to.sample_rate)) {}

std::size_t ConversionStep::input_wanted(std::size_t output_wanted, std::size_t most) const {
    const std::size_t missing = output_wanted > ready() ? output_wanted - ready() : 1;
    return std::min(resamples() ? piece_frames_ - staged_ : missing, most);
}

bool ConversionStep::put(const void* frames, std::size_t frame_count) {
    const auto bytes = static_cast<int>(frame_count * in_frame_bytes_);
    if (SDL_AudioStreamPut(stream_.get(), frames, bytes) != 0) return false;
    if (resamples()) {
        // As SDL gathers them: a piece put whole while none is unfinished goes through at once.
        const std::size_t gathered = staged_ + frame_count;
        if (gathered < piece_frames_) {
            staged_ = gathered;
        } else if (staged_ > 0) {
            const std::size_t rest = gathered - piece_frames_;
            staged_ = rest < piece_frames_ ? rest : 0;
        }
    }
    return true;
}

bool ConversionStep::put_ahead(const void* frames, std::size_t frame_count,
                               std::uint64_t output_frames) {
    ahead_ = output_frames;
    return put(frames, frame_count);
}

void ConversionStep::end_input(std::uint64_t output_frames) {
    input_ended_ = true;
    output_frames_ = output_frames;
}

void ConversionStep::drain() {
    const std::size_t frames = std::min(resamples() ? piece_frames_ - staged_ : 0, silent_frames);
    const bool refused =
        frames == 0 || silence_ >= most_silent_pieces * piece_frames_ || !put(silence, frames);
    silence_ += frames;
    if (refused) output_frames_ = taken_ + available();
}

std::size_t ConversionStep::made() const {
    const int bytes = SDL_AudioStreamAvailable(stream_.get());
    return static_cast<std::size_t>(std::max(bytes, 0)) / out_frame_bytes_;
}

std::size_t ConversionStep::available() const {
    const std::size_t frames = made();
    return frames > ahead_ ? frames - ahead_ : 0;
}

void ConversionStep::drop_ahead(float* room, std::size_t room_frames) {
    while (ahead_ > 0) {
        const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(ahead_, room_frames));
        const int got =
            SDL_AudioStreamGet(stream_.get(), room, static_cast<int>(frames * out_frame_bytes_));
        if (got <= 0) return;
        ahead_ -= static_cast<std::size_t>(got) / out_frame_bytes_;
    }
}

std::size_t ConversionStep::ready() const {
    const std::size_t frames = available();
    if (!input_ended_) return frames;
    return static_cast<std::size_t>(std::min<std::uint64_t>(frames, output_frames_ - taken_));
}

std::size_t ConversionStep::take(float* into, std::size_t frame_count) {
    const std::size_t frames = std::min(frame_count, ready());
    if (frames == 0) return 0;
    // Once anything is ready, all that came before it is out: `into` holds it on its way out.
    drop_ahead(into, frame_count);
    const int got =
        SDL_AudioStreamGet(stream_.get(), into, static_cast<int>(frames * out_frame_bytes_));
    const std::size_t taken = got > 0 ? static_cast<std::size_t>(got) / out_frame_bytes_ : 0;
    taken_ += taken;
    return taken;
}

}  // namespace audio
