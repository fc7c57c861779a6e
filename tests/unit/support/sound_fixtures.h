// Fixtures for the unit tests of the music path (decoder and engine): test tones, the decoder
// opened as the demo opens it and read to its end, and ways to watch the test process from the
// outside (its open files, what it writes on standard error, what the release trace notes).
// The sound files themselves are made with tests/support/sound_files.h. Test's main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/decode/music_decoder.h"
#include "platform/result.h"

namespace sound_fixtures {

// Interleaved 16-bit samples of a different tone on each channel, at half of full scale.
std::vector<std::int16_t> tones(std::size_t frames, int channels, int sample_rate);

// The file through File, an 8192-byte buffered reader and the decoder, as the demo opens it;
// the reader is first moved to start.
Result<decode::MusicDecoder> open_music(const std::string& path, std::int64_t start = 0);

// A run of frames of one format, as the decoder gives them.
struct DecodedRun {
    decode::SampleFormat format;
    std::vector<std::int16_t> samples;
};

// Every sample the decoder gives, read in pieces of piece_frames, in runs of one format each.
std::vector<DecodedRun> read_runs(decode::MusicDecoder& music, std::size_t piece_frames = 1000);
// The same, one run after the other.
std::vector<std::int16_t> read_all(decode::MusicDecoder& music, std::size_t piece_frames = 1000);

// How many of this process's descriptors are open on path.
int descriptors_open_on(const std::string& path);

// Everything written on standard error while it lives goes to a file instead.
class StderrCapture {
  public:
    StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    ~StderrCapture();
    // Puts standard error back and yields what was written meanwhile.
    std::string finish();

  private:
    int saved_ = -1;
    int capture_ = -1;
};

// Lines the release trace writes while it lives.
class ReleaseTrace {
  public:
    ReleaseTrace();
    ReleaseTrace(const ReleaseTrace&) = delete;
    ReleaseTrace& operator=(const ReleaseTrace&) = delete;
    ~ReleaseTrace();
    std::vector<std::string> lines();

  private:
    int read_end_ = -1;
    int write_end_ = -1;
};

}  // namespace sound_fixtures
