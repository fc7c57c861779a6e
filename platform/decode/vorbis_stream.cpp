#include "platform/decode/vorbis_stream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/decode/byte_source.h"
#include "platform/decode/decode_failures.h"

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
    int channels = 0;
    long sample_rate = 0;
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

    const vorbis_info* info = ov_info(&state->file, -1);
    if (info == nullptr) return Failure{failure_text::vorbis_headers};
    const auto channels = static_cast<std::uint32_t>(std::max(info->channels, 0));
    const auto sample_rate =
        static_cast<std::uint32_t>(std::clamp<long>(info->rate, 0, UINT32_MAX));
    auto playable = check_playable(channels, sample_rate);
    if (!playable) return playable.failure();
    state->channels = info->channels;
    state->sample_rate = info->rate;
    return VorbisStream(std::move(state));
}

VorbisStream::VorbisStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
VorbisStream::VorbisStream(VorbisStream&&) noexcept = default;
VorbisStream& VorbisStream::operator=(VorbisStream&&) noexcept = default;
VorbisStream::~VorbisStream() = default;

std::uint16_t VorbisStream::channels() const {
    return static_cast<std::uint16_t>(state_->channels);
}
std::uint32_t VorbisStream::sample_rate() const {
    return static_cast<std::uint32_t>(state_->sample_rate);
}

std::size_t VorbisStream::read(std::int16_t* into, std::size_t frame_count) {
    constexpr int big_endian = std::endian::native == std::endian::big ? 1 : 0;
    const std::size_t frame_bytes =
        static_cast<std::size_t>(state_->channels) * sizeof(std::int16_t);
    const std::size_t wanted = frame_count * frame_bytes;
    auto* out = reinterpret_cast<char*>(into);
    std::size_t done = 0;
    while (done < wanted) {
        const int ask = static_cast<int>(std::min<std::size_t>(wanted - done, INT_MAX / 2));
        int link = 0;
        const long got = ov_read(&state_->file, out + done, ask, big_endian, 2, 1, &link);
        if (got == OV_HOLE) continue;  // a gap in the pages: the samples go on after it
        if (got <= 0) break;
        const vorbis_info* info = ov_info(&state_->file, -1);
        if (info == nullptr || info->channels != state_->channels ||
            info->rate != state_->sample_rate) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done / frame_bytes;
}

}  // namespace decode
