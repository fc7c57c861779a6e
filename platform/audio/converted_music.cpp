#include "platform/audio/converted_music.h"

#include <cstdint>
#include <span>
#include <utility>

#include "platform/decode/sample_format.h"

namespace audio {
namespace {

// The music's frames while they keep one format, for the conversion from that format.
class LinkFrames final : public SourceFrames {
  public:
    LinkFrames(decode::MusicDecoder& music, decode::SampleFormat format, JoinContext& join,
               bool& music_ended)
        : music_(music), format_(format), join_(join), music_ended_(music_ended) {}

    std::size_t read(std::int16_t* into, std::size_t frame_count) override {
        std::size_t got = join_.give_read_ahead(format_, into, frame_count);
        if (got == 0 && !music_ended_ && music_.next_format() == format_) {
            got = music_.read(into, frame_count);
            music_ended_ = got == 0;
        }
        join_.keep(into, got);
        return got;
    }

    std::span<const std::int16_t> after_end() override {
        if (music_ended_) return {};
        return join_.read_ahead(music_);
    }

  private:
    decode::MusicDecoder& music_;
    decode::SampleFormat format_;
    JoinContext& join_;
    bool& music_ended_;
};

}  // namespace

Result<ConvertedMusic> ConvertedMusic::wrap(decode::MusicDecoder music, MixFormat mix) {
    // The stated format: asking for the next frames' would decode them here, on the main thread.
    // A first link that differs from it is met on the audio thread like any later one.
    auto conversion =
        FormatConversion::make(decode::SampleFormat{music.channels(), music.sample_rate()}, mix);
    if (!conversion) return conversion.failure();
    return ConvertedMusic(std::move(music), mix, std::move(conversion).value());
}

ConvertedMusic::ConvertedMusic(decode::MusicDecoder music, MixFormat mix,
                               FormatConversion conversion)
    : music_(std::move(music)),
      mix_(mix),
      conversion_(std::move(conversion)),
      join_(conversion_.source_format(), mix.sample_rate) {}

bool ConvertedMusic::convert_next_link() {
    const decode::SampleFormat format = join_.next_format(music_);
    auto next = FormatConversion::make(format, mix_);
    if (!next) return false;
    conversion_ = std::move(next).value();
    conversion_.lead_in(join_.begin_link(format));
    return true;
}

bool ConvertedMusic::mix_into(float* mix, std::size_t frame_count, std::vector<float>& scratch) {
    const std::size_t channels = mix_.channels;
    if (scratch.size() < frame_count * channels) scratch.resize(frame_count * channels);
    std::size_t done = 0;
    bool converted_anew = false;
    for (;;) {
        LinkFrames link(music_, conversion_.source_format(), join_, music_ended_);
        const std::size_t got = conversion_.take(scratch.data(), frame_count - done, link);
        float* out = mix + done * channels;
        for (std::size_t i = 0; i < got * channels; ++i) out[i] += scratch[i];
        done += got;
        if (!conversion_.finished()) return true;
        // SDL refusing the music's frames ends it as its own end does.
        if (music_ended_ || conversion_.failed()) return false;
        // A link of another format follows. Its conversion is made here, on the audio thread,
        // as often as the turn needs, so that a link shorter than a turn is followed at once.
        // Every link that the decoder gives holds frames, so each new conversion brings the
        // turn nearer its end; one that gave none waits for the next turn, so that links that
        // give nothing make a gap rather than a turn that never ends.
        if (converted_anew && got == 0) return true;
        if (!convert_next_link()) return false;
        converted_anew = true;
        if (done == frame_count) return true;
    }
}

}  // namespace audio
