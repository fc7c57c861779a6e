// Audio file decoder: recognises the music by content (WAV first, then Ogg Vorbis) and yields
// interleaved signed 16-bit samples, their channels in WAV's speaker order whatever the format.
// Made on the main thread; read on the audio thread once the music plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/decode/sample_format.h"
#include "platform/files/buffered_reader.h"
#include "platform/result.h"

namespace decode {

class MusicDecoder {
  public:
    // Takes the reader. Reads only the beginning of the stream: enough to recognise the format,
    // read the headers and prepare the first samples. On failure the reader, and with it the
    // file, is released before this returns.
    static Result<MusicDecoder> open(files::BufferedReader reader);

    MusicDecoder(MusicDecoder&&) noexcept;
    MusicDecoder& operator=(MusicDecoder&&) noexcept;
    ~MusicDecoder();

    // The format that the file's header states: for a chained Ogg stream, its first link's. A
    // 3.0 or 5.0 file (or a WAV of other speakers that SDL has no layout for) comes in the
    // smallest layout that holds its speakers, 5.1 for those two.
    std::uint16_t channels() const;
    std::uint32_t sample_rate() const;

    // The format of the frames that the next read gives: the stated one, except where a chained
    // Ogg stream has come to a link of another channel count or sample rate. Telling that may
    // decode the next frames ahead, so it is asked on the thread that reads.
    SampleFormat next_format();

    // Reads up to frame_count frames of interleaved samples in next_format() into `into`, which
    // holds frame_count * next_format().channels values. Yields the frames read: fewer than
    // asked where the format of the frames changes, and 0 only at the end of the music or after
    // a read or decoding error, from which it does not recover.
    std::size_t read(std::int16_t* into, std::size_t frame_count);

    class Format;  // the stream of the recognised file format, over the reader

  private:
    explicit MusicDecoder(std::unique_ptr<Format> format);
    std::unique_ptr<Format> format_;
};

}  // namespace decode
