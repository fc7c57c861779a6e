#include "platform/decode/music_decoder.h"

#include <utility>
#include <variant>

#include "platform/decode/decode_failures.h"
#include "platform/decode/vorbis_stream.h"
#include "platform/decode/wav_stream.h"

namespace decode {

class MusicDecoder::Format {
  public:
    using Stream = std::variant<WavStream, VorbisStream>;

    Format(std::unique_ptr<files::BufferedReader> reader, Stream stream)
        : reader_(std::move(reader)), stream_(std::move(stream)) {}

    std::uint16_t channels() const {
        return std::visit([](const auto& stream) { return stream.channels(); }, stream_);
    }
    std::uint32_t sample_rate() const {
        return std::visit([](const auto& stream) { return stream.sample_rate(); }, stream_);
    }

    SampleFormat next_format() {
        return std::visit([](auto& stream) { return stream.next_format(); }, stream_);
    }

    std::size_t read(std::int16_t* into, std::size_t frame_count) {
        if (ended_ || frame_count == 0) return 0;
        const SampleFormat format = next_format();
        const std::size_t got =
            std::visit([&](auto& stream) { return stream.read(into, frame_count); }, stream_);
        // A short read is the end of the data or an error, neither of which is read past, unless
        // what follows is a link of another format.
        if (got < frame_count && next_format() == format) ended_ = true;
        return got;
    }

  private:
    // The stream reads through the reader, so it is declared after it and goes first.
    std::unique_ptr<files::BufferedReader> reader_;
    Stream stream_;
    bool ended_ = false;
};

Result<MusicDecoder> MusicDecoder::open(files::BufferedReader reader) {
    // The streams keep the reader's address, so it moves no more from here on.
    auto held = std::make_unique<files::BufferedReader>(std::move(reader));
    auto start = held->position();
    if (!start) return start.failure();

    auto wav = WavStream::open(*held);
    if (wav) {
        return MusicDecoder(std::make_unique<Format>(std::move(held), std::move(wav).value()));
    }
    auto rewound = held->seek(start.value(), files::File::From::start);
    if (!rewound) return rewound.failure();

    auto vorbis = VorbisStream::open(*held);
    if (vorbis) {
        return MusicDecoder(std::make_unique<Format>(std::move(held), std::move(vorbis).value()));
    }
    // Content can start as only one of the two, so at most one attempt has a reason to give.
    if (!is_other_format(wav.failure())) return wav.failure();
    if (!is_other_format(vorbis.failure())) return vorbis.failure();
    return Failure{failure_text::neither_format};
}

MusicDecoder::MusicDecoder(std::unique_ptr<Format> format) : format_(std::move(format)) {}

// Defined here, where the format's stream is a complete type.
MusicDecoder::MusicDecoder(MusicDecoder&&) noexcept = default;
MusicDecoder& MusicDecoder::operator=(MusicDecoder&&) noexcept = default;
MusicDecoder::~MusicDecoder() = default;

std::uint16_t MusicDecoder::channels() const { return format_->channels(); }
std::uint32_t MusicDecoder::sample_rate() const { return format_->sample_rate(); }

SampleFormat MusicDecoder::next_format() { return format_->next_format(); }

std::size_t MusicDecoder::read(std::int16_t* into, std::size_t frame_count) {
    return format_->read(into, frame_count);
}

}  // namespace decode
