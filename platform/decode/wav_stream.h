// WAV through libsndfile, which reads through our buffered reader by its virtual I/O callbacks.
// Only RIFF/WAVE content is taken: libsndfile itself would also open RF64, AIFF and many more.
// Frames come with each channel where the speaker that the file's channel mask or the format's
// default order names stands in SDL's order. Opened on the main thread, read on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/decode/sample_format.h"
#include "platform/files/buffered_reader.h"
#include "platform/result.h"

namespace decode {

class WavStream {
  public:
    // Reads the headers from the reader's position on; the reader must outlive the stream.
    // Fails with other_format() when the content is not RIFF/WAVE.
    static Result<WavStream> open(files::BufferedReader& reader);

    WavStream(WavStream&&) noexcept;
    WavStream& operator=(WavStream&&) noexcept;
    ~WavStream();

    // As read() yields its frames: 3.0 and 5.0 come as 5.1.
    std::uint16_t channels() const;
    std::uint32_t sample_rate() const;
    // A WAV has one format throughout: the stated one.
    SampleFormat next_format() const;
    // Fewer frames than asked only at the end of the data (for a block codec, its last whole
    // block, or the end that its fact chunk states inside that block) or after an error.
    std::size_t read(std::int16_t* into, std::size_t frame_count);

    struct State;

  private:
    explicit WavStream(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace decode
