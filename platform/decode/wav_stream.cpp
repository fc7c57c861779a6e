#include "platform/decode/wav_stream.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "platform/decode/byte_source.h"
#include "platform/decode/decode_failures.h"
#include "platform/decode/speaker_order.h"

namespace decode {

// The callbacks get a pointer to this, so it stays at one address for the stream's life.
struct WavStream::State {
    explicit State(ByteSource source) : source(std::move(source)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (file != nullptr) sf_close(file);
    }

    ByteSource source;
    // Asked for at open; looked up once so that libsndfile's queries do not drop the buffer.
    sf_count_t length = 0;
    SNDFILE* file = nullptr;
    // From the file's order into the engine's, through `staged` unless it keeps the file's own.
    SpeakerOrder order;
    bool in_file_order = true;
    std::array<std::int16_t, 4096> staged{};
    std::uint32_t sample_rate = 0;
    // Floating-point data is read as such and converted here: libsndfile's own conversion to
    // 16 bits either truncates it to almost silence or, when asked to scale it, scans the whole
    // file at open for its peak.
    bool floating_point = false;
    std::array<float, 4096> float_samples{};
    // Where the sound ends when that is before libsndfile's own end.
    std::size_t frames_left = std::numeric_limits<std::size_t>::max();
};

namespace {

ByteSource& source_of(void* user_data) { return static_cast<WavStream::State*>(user_data)->source; }

sf_count_t file_length(void* user_data) {
    return static_cast<WavStream::State*>(user_data)->length;
}

sf_count_t seek(sf_count_t offset, int whence, void* user_data) {
    const auto from = whence == SEEK_SET   ? files::File::From::start
                      : whence == SEEK_CUR ? files::File::From::current
                                           : files::File::From::end;
    return source_of(user_data).seek(offset, from).value_or(-1);
}

sf_count_t read(void* into, sf_count_t count, void* user_data) {
    if (count <= 0) return 0;
    return static_cast<sf_count_t>(
        source_of(user_data).read(into, static_cast<std::size_t>(count)));
}

sf_count_t refuse_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t tell(void* user_data) { return source_of(user_data).position().value_or(-1); }

SF_VIRTUAL_IO reader_io = {file_length, seek, read, refuse_write, tell};

std::uint32_t little_endian_16(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8);
}

std::uint32_t little_endian_32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
           (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
}

// libsndfile takes a file whose data chunk header is cut off for a WAV of no frames: such a file
// is damaged, not silent. Walks the chunk headers after "RIFF....WAVE" until a whole "data"
// header is found, and gives the bytes of data that follow it, as many as it states where the
// file holds them. Every step moves on by at least a header's 8 bytes, so the file's length
// bounds the walk, however many chunks come before the data.
std::optional<std::int64_t> data_chunk_bytes(ByteSource& source, std::int64_t length) {
    for (std::int64_t at = 12; at + 8 <= length;) {
        unsigned char header[8];
        if (!source.seek(at, files::File::From::start) || source.read(header, 8) != 8) {
            return std::nullopt;
        }
        const std::uint32_t size = little_endian_32(header + 4);
        if (std::memcmp(header, "data", 4) == 0) {
            return std::min<std::int64_t>(size, length - (at + 8));
        }
        at += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    return std::nullopt;
}

// libsndfile counts the frames of these codecs in blocks, and for GSM 6.10 one block beyond the
// data, which it decodes from whatever follows into noise. Other WAVs are never cut: their data
// chunk gives the exact count, and a fact chunk beside PCM is often stale.
bool counted_in_blocks(int subtype) {
    return subtype == SF_FORMAT_GSM610 || subtype == SF_FORMAT_IMA_ADPCM ||
           subtype == SF_FORMAT_MS_ADPCM;
}

// The first `count` bytes of the first chunk of this kind, where there is one that holds them.
template <std::size_t count>
std::optional<std::array<unsigned char, count>> chunk_start(SNDFILE* file, const char* id) {
    SF_CHUNK_INFO chunk{};
    std::memcpy(chunk.id, id, 4);
    chunk.id_size = 4;
    const SF_CHUNK_ITERATOR* found = sf_get_chunk_iterator(file, &chunk);
    if (found == nullptr || sf_get_chunk_size(found, &chunk) != SF_ERR_NO_ERROR ||
        chunk.datalen < count) {
        return std::nullopt;
    }
    std::array<unsigned char, count> bytes{};
    chunk.data = bytes.data();
    chunk.datalen = count;
    if (sf_get_chunk_data(found, &chunk) != SF_ERR_NO_ERROR) return std::nullopt;
    return bytes;
}

// Where the sound of a block-coded file ends: at the data chunk's last whole block, which the fmt
// chunk's block size and frames per block give. The fact chunk's sample length is taken only
// where it ends the sound inside that block: writers get it wrong (libsndfile's own IMA ADPCM
// writer gives a stereo file half its frames), leave it out or leave it 0.
std::optional<std::uint64_t> block_coded_frames(SNDFILE* file, std::int64_t data_bytes) {
    const auto format = chunk_start<20>(file, "fmt ");
    if (!format) return std::nullopt;
    const std::uint32_t block_bytes = little_endian_16(format->data() + 12);
    const std::uint32_t block_frames = little_endian_16(format->data() + 18);
    if (block_bytes == 0 || block_frames == 0) return std::nullopt;
    const std::uint64_t whole_blocks = static_cast<std::uint64_t>(data_bytes) / block_bytes;
    const std::uint64_t end = whole_blocks * block_frames;
    const auto fact = chunk_start<4>(file, "fact");
    if (!fact) return end;
    const std::uint64_t stated = little_endian_32(fact->data());
    return stated < end && stated + block_frames > end ? stated : end;
}

// libsndfile names the speakers that a WAVE_FORMAT_EXTENSIBLE file's channel mask gives, in the
// mask's order; those missing here (left and right of centre, above) have no place in SDL's
// layouts.
Speaker speaker_of(int position) {
    using enum Speaker;
    constexpr std::pair<int, Speaker> named[] = {
        {SF_CHANNEL_MAP_MONO, front_centre},         {SF_CHANNEL_MAP_CENTER, front_centre},
        {SF_CHANNEL_MAP_FRONT_CENTER, front_centre}, {SF_CHANNEL_MAP_LEFT, front_left},
        {SF_CHANNEL_MAP_FRONT_LEFT, front_left},     {SF_CHANNEL_MAP_RIGHT, front_right},
        {SF_CHANNEL_MAP_FRONT_RIGHT, front_right},   {SF_CHANNEL_MAP_LFE, low_frequency},
        {SF_CHANNEL_MAP_REAR_LEFT, back_left},       {SF_CHANNEL_MAP_REAR_RIGHT, back_right},
        {SF_CHANNEL_MAP_REAR_CENTER, back_centre},   {SF_CHANNEL_MAP_SIDE_LEFT, side_left},
        {SF_CHANNEL_MAP_SIDE_RIGHT, side_right},
    };
    for (const auto& [name, speaker] : named) {
        if (name == position) return speaker;
    }
    return unplaced;
}

// Each channel goes to the speaker that the channel mask of a WAVE_FORMAT_EXTENSIBLE file names,
// or for another WAV the one that the format's default order names (a single channel is mono).
// A mask of 0 names none, and libsndfile gives no speaker to the channels beyond those that a
// mask names: those files keep their own order.
SpeakerOrder wav_speaker_order(SNDFILE* file, bool extensible, std::uint16_t channels) {
    using enum Speaker;
    // Left and right of centre come after the first six; SDL has no place for them.
    std::array<Speaker, max_channels> speakers = {front_left,    front_right, front_centre,
                                                  low_frequency, back_left,   back_right,
                                                  unplaced,      unplaced};
    if (extensible) {
        std::array<int, max_channels> map{};
        if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                       static_cast<int>(channels * sizeof(int))) != SF_TRUE) {
            return own_order(channels);
        }
        std::transform(map.begin(), map.begin() + channels, speakers.begin(), speaker_of);
    } else if (channels == 1) {
        speakers[0] = front_centre;
    }
    return speaker_order(std::span(speakers.data(), channels));
}

}  // namespace

Result<WavStream> WavStream::open(files::BufferedReader& reader) {
    auto view = ByteSource::at_reader_position(reader);
    if (!view) return view.failure();
    auto state = std::make_unique<State>(std::move(view).value());
    ByteSource& source = state->source;

    const bool riff_wave = source.holds_at(0, "RIFF", 4) && source.holds_at(8, "WAVE", 4);
    if (source.failure()) return *source.failure();
    if (!riff_wave) return other_format();

    auto length = source.length();
    if (!length) return *source.failure();
    const auto data_bytes = data_chunk_bytes(source, *length);
    if (source.failure()) return *source.failure();
    if (!data_bytes) return wav_header_failure("no complete data chunk");
    if (!source.seek(0, files::File::From::start)) return *source.failure();
    state->length = *length;

    SF_INFO info{};
    state->file = sf_open_virtual(&reader_io, SFM_READ, &info, state.get());
    if (source.failure()) return *source.failure();
    if (state->file == nullptr) return wav_header_failure(sf_strerror(nullptr));
    const int type = info.format & SF_FORMAT_TYPEMASK;
    if (type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX) return wav_header_failure(nullptr);

    const auto channels = static_cast<std::uint32_t>(info.channels > 0 ? info.channels : 0);
    const auto sample_rate = static_cast<std::uint32_t>(info.samplerate > 0 ? info.samplerate : 0);
    auto playable = check_playable(channels, sample_rate);
    if (!playable) return playable.failure();
    state->order = wav_speaker_order(state->file, type == SF_FORMAT_WAVEX,
                                     static_cast<std::uint16_t>(channels));
    state->in_file_order = keeps_file_order(state->order);
    state->sample_rate = sample_rate;

    const int subtype = info.format & SF_FORMAT_SUBMASK;
    state->floating_point = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    if (counted_in_blocks(subtype)) {
        const auto frames = block_coded_frames(state->file, *data_bytes);
        if (source.failure()) return *source.failure();
        if (frames && *frames < state->frames_left) state->frames_left = *frames;
    }
    return WavStream(std::move(state));
}

WavStream::WavStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
WavStream::WavStream(WavStream&&) noexcept = default;
WavStream& WavStream::operator=(WavStream&&) noexcept = default;
WavStream::~WavStream() = default;

std::uint16_t WavStream::channels() const { return state_->order.channels; }
std::uint32_t WavStream::sample_rate() const { return state_->sample_rate; }
SampleFormat WavStream::next_format() const {
    return {state_->order.channels, state_->sample_rate};
}

namespace {

// Up to frame_count frames in the file's own order.
std::size_t decode_frames(WavStream::State& state, std::int16_t* into, std::size_t frame_count) {
    if (!state.floating_point) {
        const sf_count_t got =
            sf_readf_short(state.file, into, static_cast<sf_count_t>(frame_count));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    const std::size_t channels = state.order.file_channels;
    const std::size_t piece_frames = state.float_samples.size() / channels;
    std::size_t done = 0;
    while (done < frame_count) {
        const std::size_t ask = std::min(piece_frames, frame_count - done);
        const sf_count_t got =
            sf_readf_float(state.file, state.float_samples.data(), static_cast<sf_count_t>(ask));
        if (got <= 0) break;
        const std::size_t samples = static_cast<std::size_t>(got) * channels;
        for (std::size_t i = 0; i < samples; ++i) {
            // Full scale is 1.0; beyond it, infinities included, the value is clipped. NaN is
            // no level at all: silence, not a full-scale offset that the speakers would take.
            const float value = state.float_samples[i];
            const float scaled = std::isnan(value) ? 0.0f : std::nearbyint(value * 32768.0f);
            into[done * channels + i] = scaled >= 32767.0f   ? std::int16_t{32767}
                                        : scaled > -32768.0f ? static_cast<std::int16_t>(scaled)
                                                             : std::int16_t{-32768};
        }
        done += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < ask) break;
    }
    return done;
}

}  // namespace

std::size_t WavStream::read(std::int16_t* into, std::size_t frame_count) {
    State& state = *state_;
    frame_count = std::min(frame_count, state.frames_left);
    std::size_t done = 0;
    if (state.in_file_order) {
        done = decode_frames(state, into, frame_count);
    } else {
        const SpeakerOrder& order = state.order;
        const std::size_t piece_frames = state.staged.size() / order.file_channels;
        while (done < frame_count) {
            const std::size_t ask = std::min(piece_frames, frame_count - done);
            const std::size_t got = decode_frames(state, state.staged.data(), ask);
            put_in_order(order, state.staged.data(), got, into + done * order.channels);
            done += got;
            if (got < ask) break;
        }
    }
    state.frames_left -= done;
    return done;
}

}  // namespace decode
