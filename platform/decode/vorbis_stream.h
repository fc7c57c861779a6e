// Ogg Vorbis through libvorbisfile, which reads through our buffered reader by its callbacks.
// The stream is handed to libvorbisfile as one that cannot seek: a seekable one is scanned from
// its end at open to learn its length, which the music never needs, and the open would then read
// far more than the beginning of the file. A chained stream (files put one after the other) plays
// link after link, each in its own format. Frames come with their channels in the speaker order
// of WAV and SDL, not Vorbis's own. Opened on the main thread, read on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/decode/sample_format.h"
#include "platform/files/buffered_reader.h"
#include "platform/result.h"

namespace decode {

class VorbisStream {
  public:
    // Reads the three Vorbis header packets from the reader's position on; the reader must
    // outlive the stream. Fails with other_format() when the content is not an Ogg stream.
    static Result<VorbisStream> open(files::BufferedReader& reader);

    VorbisStream(VorbisStream&&) noexcept;
    VorbisStream& operator=(VorbisStream&&) noexcept;
    ~VorbisStream();

    // The first link's format, as read() yields its frames: 3.0 and 5.0 come as 5.1.
    std::uint16_t channels() const;
    std::uint32_t sample_rate() const;
    // The format of the frames that the next read gives, which decodes them ahead to find out.
    SampleFormat next_format();
    // Frames in next_format(). Fewer than asked only at the end of the stream, after an error,
    // at a link whose format cannot be played (which ends the stream there), or where the next
    // link's format differs from this one's.
    std::size_t read(std::int16_t* into, std::size_t frame_count);

    struct State;

  private:
    explicit VorbisStream(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace decode
