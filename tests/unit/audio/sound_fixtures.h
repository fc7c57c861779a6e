// Fixtures for the audio tests: sound files written at test time with libsndfile, hand-made
// headers, and ways to watch a process from the outside (its open files, what it reads, what
// it writes on standard error).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/decode/music_decoder.h"
#include "platform/result.h"

namespace sound_fixtures {

// Interleaved 16-bit samples of a different tone on each channel, at half of full scale.
std::vector<std::int16_t> tones(std::size_t frames, int channels, int sample_rate);

// Writes the samples with libsndfile in format (SF_FORMAT_... major type | subtype).
void write_sound(const std::string& path, int format, int channels, int sample_rate,
                 const std::vector<std::int16_t>& samples);
// The same from floating-point samples, full scale at 1.0, written as they are (NaN included).
void write_sound(const std::string& path, int format, int channels, int sample_rate,
                 const std::vector<float>& samples);

// A canonical 44-byte PCM WAV header, fields as given, however wrong.
std::vector<unsigned char> wav_header(std::uint16_t channels, std::uint32_t sample_rate,
                                      std::uint16_t bits, std::uint32_t data_bytes);

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> read_bytes(const std::string& path);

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

// Bytes this process has taken with read calls so far (all threads).
std::uint64_t bytes_read_by_process();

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
