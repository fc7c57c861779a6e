#include "platform/audio/join_context.h"

#include <SDL_audio.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/format_conversion.h"

namespace audio {
namespace {

// libsamplerate's fastest converter reaches about 20 frames either side of an output frame, at
// the slower of its two rates. Three times that keeps the far end of the context, where silence
// follows, out of the reach of every frame that is kept.
constexpr double reach_frames = 64.0;

// The stretch of music on either side of a join that a resampler between the two rates reaches.
double reach_seconds(std::uint32_t from, std::uint32_t to) {
    return reach_frames / std::min(from, to);
}

// At most this many frames of context, so that a link of a rate far above a slow mix keeps no
// seconds of itself: the reach of such a join is cut short, and it rings a little as a start or
// an end does. Every pair of rates on a mix of 48 kHz or more stays within it.
constexpr std::size_t most_frames = 8192;

std::size_t frames_over(double seconds, std::uint32_t rate) {
    return std::min(static_cast<std::size_t>(std::ceil(seconds * rate)), most_frames);
}

// count frames at to's rate from frames at from's rate, the first at position `first` in frames
// of from: each channel by linear interpolation, held at the last frame where there is none
// after it; then in to's channel count as SDL brings channels together or apart.
void convert_roughly(std::span<const std::int16_t> frames, decode::SampleFormat from,
                     decode::SampleFormat to, double first, std::size_t count,
                     std::vector<std::int16_t>& into) {
    into.clear();
    const std::size_t in_frames = frames.size() / from.channels;
    SDL_AudioCVT cvt;
    const int needed = SDL_BuildAudioCVT(
        &cvt, AUDIO_S16SYS, static_cast<Uint8>(from.channels), static_cast<int>(to.sample_rate),
        AUDIO_S16SYS, static_cast<Uint8>(to.channels), static_cast<int>(to.sample_rate));
    // Without context the link meets silence, as at the music's own ends.
    if (needed < 0 || in_frames == 0 || count == 0) return;
    const std::size_t values = count * from.channels;
    into.resize(values * static_cast<std::size_t>(cvt.len_mult));
    const double step = static_cast<double>(from.sample_rate) / to.sample_rate;
    for (std::size_t j = 0; j < count; ++j) {
        const double at =
            std::min(first + static_cast<double>(j) * step, static_cast<double>(in_frames - 1));
        const auto before = static_cast<std::size_t>(at);
        const std::size_t after = std::min(before + 1, in_frames - 1);
        const double share = at - static_cast<double>(before);
        for (std::size_t c = 0; c < from.channels; ++c) {
            into[j * from.channels + c] = static_cast<std::int16_t>(
                std::lround(frames[before * from.channels + c] * (1.0 - share) +
                            frames[after * from.channels + c] * share));
        }
    }
    if (needed == 0) {
        into.resize(values);
        return;
    }
    cvt.buf = reinterpret_cast<Uint8*>(into.data());
    cvt.len = static_cast<int>(values * sizeof(std::int16_t));
    if (SDL_ConvertAudio(&cvt) != 0) {
        into.clear();
        return;
    }
    into.resize(static_cast<std::size_t>(cvt.len_cvt) / sizeof(std::int16_t));
}

}  // namespace

JoinContext::JoinContext(decode::SampleFormat link, std::uint32_t mix_rate) : mix_rate_(mix_rate) {
    start(link);
}

void JoinContext::start(decode::SampleFormat link) {
    link_ = link;
    // Enough for the longest lead that a next link of one step asks: one at the lowest rate
    // that a step takes up to the mix's.
    tail_room_ = frames_over(reach_frames * max_step_up / mix_rate_, link.sample_rate) + 1;
    tail_.assign(tail_room_ * link.channels, 0);
    tail_frames_ = 0;
}

void JoinContext::keep(const std::int16_t* frames, std::size_t frame_count) {
    const std::size_t channels = link_.channels;
    if (frame_count >= tail_room_) {
        std::copy_n(frames + (frame_count - tail_room_) * channels, tail_room_ * channels,
                    tail_.begin());
        tail_frames_ = tail_room_;
        return;
    }
    const std::size_t dropped =
        tail_frames_ + frame_count > tail_room_ ? tail_frames_ + frame_count - tail_room_ : 0;
    if (dropped > 0) {
        std::copy(tail_.begin() + static_cast<long>(dropped * channels),
                  tail_.begin() + static_cast<long>(tail_frames_ * channels), tail_.begin());
        tail_frames_ -= dropped;
    }
    std::copy_n(frames, frame_count * channels,
                tail_.begin() + static_cast<long>(tail_frames_ * channels));
    tail_frames_ += frame_count;
}

std::span<const std::int16_t> JoinContext::read_ahead(decode::MusicDecoder& music) {
    const decode::SampleFormat next = music.next_format();
    const double reach = reach_seconds(link_.sample_rate, mix_rate_);
    const std::size_t wanted = frames_over(reach, next.sample_rate) + 1;
    ahead_format_ = next;
    ahead_.resize(wanted * next.channels);
    ahead_frames_ = 0;
    ahead_given_ = 0;
    // A link shorter than the reach gives what it has; the one after it is not read into.
    while (ahead_frames_ < wanted && music.next_format() == next) {
        const std::size_t got =
            music.read(ahead_.data() + ahead_frames_ * next.channels, wanted - ahead_frames_);
        if (got == 0) break;
        ahead_frames_ += got;
    }
    if (ahead_frames_ == 0) {
        context_.clear();
        return context_;
    }
    // The playing link's frames that lie within the frames read, up to the reach.
    const double step = static_cast<double>(next.sample_rate) / link_.sample_rate;
    const std::size_t within =
        static_cast<std::size_t>(static_cast<double>(ahead_frames_ - 1) / step) + 1;
    const std::size_t count = std::min(within, frames_over(reach, link_.sample_rate));
    convert_roughly({ahead_.data(), ahead_frames_ * next.channels}, next, link_, 0.0, count,
                    context_);
    return context_;
}

std::size_t JoinContext::give_read_ahead(decode::SampleFormat link, std::int16_t* into,
                                         std::size_t frame_count) {
    if (ahead_format_ != link) return 0;
    const std::size_t frames = std::min(frame_count, ahead_frames_ - ahead_given_);
    std::copy_n(ahead_.data() + ahead_given_ * link.channels, frames * link.channels, into);
    ahead_given_ += frames;
    return frames;
}

decode::SampleFormat JoinContext::next_format(decode::MusicDecoder& music) const {
    // Frames read ahead at an earlier join are of the playing link's own format.
    if (ahead_format_ && *ahead_format_ != link_) return *ahead_format_;
    return music.next_format();
}

std::span<const std::int16_t> JoinContext::begin_link(decode::SampleFormat next) {
    const double reach = reach_seconds(next.sample_rate, mix_rate_);
    // Frames of the link before for each frame of the next one.
    const double step = static_cast<double>(link_.sample_rate) / next.sample_rate;
    // The next link's frames before its first that the kept frames reach back to, the last of
    // them one frame of its own before the join, where the kept frames end.
    const std::size_t count =
        std::min(frames_over(reach, next.sample_rate),
                 static_cast<std::size_t>(static_cast<double>(tail_frames_) / step));
    const double first = static_cast<double>(tail_frames_) - static_cast<double>(count) * step;
    convert_roughly({tail_.data(), tail_frames_ * link_.channels}, link_, next, first, count,
                    context_);
    start(next);
    return context_;
}

}  // namespace audio
