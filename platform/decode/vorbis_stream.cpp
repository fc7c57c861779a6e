#include "platform/decode/vorbis_stream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

#include "platform/decode/byte_source.h"
#include "platform/decode/decode_failures.h"
#include "platform/decode/speaker_order.h"

namespace decode {

// The callbacks get a pointer to this, and libvorbisfile's state points into itself, so both
// stay at one address for the stream's life.
struct VorbisStream::State {
    explicit State(ByteSource source) : source(std::move(source)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (is_open) ov_clear(&file);
    }

    ByteSource source;
    OggVorbis_File file{};
    bool is_open = false;
    SampleFormat stated;  // the first link's
    // Decoded ahead of the reads, so that a link's new format is known before its frames are
    // asked for: samples [staged_at, staged_end) in the speaker order `staged_order`, yielded
    // in the format `staged_format`; both stay those of the link decoded last once the samples
    // are taken.
    std::array<std::int16_t, 8192> staged{};
    std::size_t staged_at = 0;
    std::size_t staged_end = 0;
    SpeakerOrder staged_order;
    SampleFormat staged_format;
    bool ended = false;
};

namespace {

std::size_t read(void* into, std::size_t size, std::size_t count, void* datasource) {
    if (size == 0) return 0;
    auto& source = static_cast<VorbisStream::State*>(datasource)->source;
    const std::size_t got = source.read(into, size * count);
    // libvorbisfile tells a read error from the end of the stream by errno.
    if (got == 0 && source.failure()) errno = EIO;
    return got / size;
}

const ov_callbacks unseekable_reader = {read, nullptr, nullptr, nullptr};

// libvorbisfile gives a frame's channels in Vorbis order, which names the speakers of 1 to 8
// channels; beyond 8 it names none, and the file's own order stands.
using enum Speaker;
constexpr std::array<Speaker, max_channels> vorbis_speakers[] = {
    {front_centre},
    {front_left, front_right},
    {front_left, front_centre, front_right},
    {front_left, front_right, back_left, back_right},
    {front_left, front_centre, front_right, back_left, back_right},
    {front_left, front_centre, front_right, back_left, back_right, low_frequency},
    {front_left, front_centre, front_right, side_left, side_right, back_centre, low_frequency},
    {front_left, front_centre, front_right, side_left, side_right, back_left, back_right,
     low_frequency},
};

SpeakerOrder vorbis_speaker_order(std::uint16_t channels) {
    if (channels == 0 || channels > std::size(vorbis_speakers)) return own_order(channels);
    return speaker_order(std::span(vorbis_speakers[channels - 1].data(), channels));
}

// The link that libvorbisfile decodes now, if it can be played.
struct Link {
    SpeakerOrder order;
    SampleFormat format;  // of its frames in the engine's order
};

Result<Link> playable_link(const vorbis_info* info) {
    if (info == nullptr) return Failure{failure_text::vorbis_headers};
    const auto channels = static_cast<std::uint32_t>(std::max(info->channels, 0));
    const auto sample_rate =
        static_cast<std::uint32_t>(std::clamp<long>(info->rate, 0, UINT32_MAX));
    auto playable = check_playable(channels, sample_rate);
    if (!playable) return playable.failure();
    const SpeakerOrder order = vorbis_speaker_order(static_cast<std::uint16_t>(channels));
    return Link{order, SampleFormat{order.channels, sample_rate}};
}

// Decodes the next piece of the stream into the staging buffer. False at the end of the stream,
// after an error, and at a link whose format cannot be played.
bool stage(VorbisStream::State& state) {
    constexpr int big_endian = std::endian::native == std::endian::big ? 1 : 0;
    for (;;) {
        int link = 0;
        const long got = ov_read(&state.file, reinterpret_cast<char*>(state.staged.data()),
                                 static_cast<int>(sizeof state.staged), big_endian, 2, 1, &link);
        if (got == OV_HOLE) continue;  // a gap in the pages: the samples go on after it
        if (got <= 0) return false;
        // One read gives the samples of one link, and libvorbisfile's info is that link's.
        auto playable = playable_link(ov_info(&state.file, -1));
        if (!playable) return false;
        state.staged_order = playable.value().order;
        state.staged_format = playable.value().format;
        state.staged_at = 0;
        state.staged_end = static_cast<std::size_t>(got) / sizeof(std::int16_t);
        return true;
    }
}

}  // namespace

Result<VorbisStream> VorbisStream::open(files::BufferedReader& reader) {
    auto view = ByteSource::at_reader_position(reader);
    if (!view) return view.failure();
    auto state = std::make_unique<State>(std::move(view).value());
    ByteSource& source = state->source;

    const bool ogg = source.holds_at(0, "OggS", 4);
    if (source.failure()) return *source.failure();
    if (!source.seek(0, files::File::From::start)) return *source.failure();

    // On failure libvorbisfile clears what it made itself.
    if (ov_open_callbacks(state.get(), &state->file, nullptr, 0, unseekable_reader) != 0) {
        if (source.failure()) return *source.failure();
        return ogg ? Failure{failure_text::vorbis_headers} : other_format();
    }
    state->is_open = true;

    auto playable = playable_link(ov_info(&state->file, -1));
    if (!playable) return playable.failure();
    state->stated = playable.value().format;
    state->staged_order = playable.value().order;
    state->staged_format = playable.value().format;
    return VorbisStream(std::move(state));
}

VorbisStream::VorbisStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
VorbisStream::VorbisStream(VorbisStream&&) noexcept = default;
VorbisStream& VorbisStream::operator=(VorbisStream&&) noexcept = default;
VorbisStream::~VorbisStream() = default;

std::uint16_t VorbisStream::channels() const { return state_->stated.channels; }
std::uint32_t VorbisStream::sample_rate() const { return state_->stated.sample_rate; }

SampleFormat VorbisStream::next_format() {
    State& state = *state_;
    if (state.staged_at == state.staged_end && !state.ended) state.ended = !stage(state);
    return state.staged_format;
}

std::size_t VorbisStream::read(std::int16_t* into, std::size_t frame_count) {
    State& state = *state_;
    const SampleFormat format = next_format();
    const std::size_t channels = format.channels;
    std::size_t done = 0;
    while (done < frame_count && next_format() == format && state.staged_at < state.staged_end) {
        // Links of one format may differ in their order (5 and 6 channels both come as 5.1).
        const SpeakerOrder& order = state.staged_order;
        const std::size_t frames = std::min(
            (state.staged_end - state.staged_at) / order.file_channels, frame_count - done);
        put_in_order(order, state.staged.data() + state.staged_at, frames, into + done * channels);
        state.staged_at += frames * order.file_channels;
        done += frames;
    }
    return done;
}

}  // namespace decode
