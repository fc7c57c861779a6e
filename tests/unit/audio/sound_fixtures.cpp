/*
 * Test helpers for audio decoding. They synthesize interleaved 16-bit sine tones, write sample
 * vectors to disk through libsndfile in bounded pieces, build 44-byte PCM WAV headers by hand, and
 * move raw bytes to and from files. They also open a MusicDecoder at a byte offset and drain it
 * into runs that are split wherever the sample format changes. The rest inspects the process
 * through /proc, temporarily redirects stderr into an unlinked temp file, and gathers host
 * release-trace output from a nonblocking pipe.
 */
#include "sound_fixtures.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/files/buffered_reader.h"
#include "platform/files/file.h"
#include "src/release_trace.h"

namespace sound_fixtures {

// Samples are interleaved frame by frame, so index f*channels+c holds channel c at frame f.
// Channel c carries a sine at 220*(c+1) Hz with amplitude 16384, half of int16 full scale. For
// example, 3 frames of stereo give 6 samples, with 220 Hz on the left and 440 Hz on the right.
std::vector<std::int16_t> tones(std::size_t frames, int channels, int sample_rate) {
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const double hz = 220.0 * (c + 1);
            const double t = static_cast<double>(f) / sample_rate;
            samples[f * channels + c] =
                static_cast<std::int16_t>(16384.0 * std::sin(2 * M_PI * hz * t));
        }
    }
    return samples;
}

namespace {

// These overloads pick libsndfile's short or float frame writer from the pointer type, so
// write_samples needs one body for both sample types.
sf_count_t write_frames(SNDFILE* file, const std::int16_t* frames, sf_count_t count) {
    return sf_writef_short(file, frames, count);
}
sf_count_t write_frames(SNDFILE* file, const float* frames, sf_count_t count) {
    return sf_writef_float(file, frames, count);
}

template <class Sample>
void write_samples(const std::string& path, int format, int channels, int sample_rate,
                   const std::vector<Sample>& samples) {
    // Zero-initialised because sf_open in write mode reads only these three fields and fills in
    // the rest.
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sample_rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // No handle exists yet, so sf_strerror(nullptr) reports the last open error.
    if (file == nullptr) throw std::runtime_error(std::string("sf_open: ") + sf_strerror(nullptr));
    // Floating-point files get full scale at 1.0, as readers expect.
    sf_command(file, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
    // In pieces: libsndfile's Vorbis encoder crashes on one very long write.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    for (sf_count_t done = 0; done < frames;) {
        // For example, 10000 frames go out as 4096, 4096, then 1808.
        const sf_count_t piece = std::min<sf_count_t>(4096, frames - done);
        // The file is closed before throwing so a short write does not leak the handle.
        if (write_frames(file, samples.data() + done * channels, piece) != piece) {
            sf_close(file);
            throw std::runtime_error("libsndfile wrote less");
        }
        done += piece;
    }
    sf_close(file);
}

}  // namespace

void write_sound(const std::string& path, int format, int channels, int sample_rate,
                 const std::vector<std::int16_t>& samples) {
    write_samples(path, format, channels, sample_rate, samples);
}

void write_sound(const std::string& path, int format, int channels, int sample_rate,
                 const std::vector<float>& samples) {
    write_samples(path, format, channels, sample_rate, samples);
}

namespace {
// WAV fields are little-endian, so the low byte goes first.
void put_u16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put_tag(std::vector<unsigned char>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}
}  // namespace

std::vector<unsigned char> wav_header(std::uint16_t channels, std::uint32_t sample_rate,
                                      std::uint16_t bits, std::uint32_t data_bytes) {
    // Bytes per frame. For 2 channels of 16 bits this is 4, and at 44100 Hz the byte rate below is
    // 176400.
    const std::uint16_t block_align = static_cast<std::uint16_t>(channels * (bits / 8));
    std::vector<unsigned char> out;
    put_tag(out, "RIFF");
    // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the fmt chunk
    // and 8 for the data chunk header make 36, plus the data. The header never contains the sample
    // data; callers append it.
    put_u32(out, 36 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, 16);
    put_u16(out, 1);  // PCM
    put_u16(out, channels);
    put_u32(out, sample_rate);
    put_u32(out, sample_rate * block_align);
    put_u16(out, block_align);
    put_u16(out, bits);
    put_tag(out, "data");
    put_u32(out, data_bytes);
    return out;
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Checked once after writing, since both a failed open and a failed write leave the stream in
    // a failed state.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector rather than an exception.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Result<decode::MusicDecoder> open_music(const std::string& path, std::int64_t start) {
    auto file = files::File::open_for_reading(path);
    if (!file) return file.failure();
    files::BufferedReader reader(std::move(file).value());
    // Open and seek failures come back as the Result's failure, not as exceptions.
    if (start != 0) {
        auto moved = reader.seek(start, files::File::From::start);
        if (!moved) return moved.failure();
    }
    return decode::MusicDecoder::open(std::move(reader));
}

std::vector<DecodedRun> read_runs(decode::MusicDecoder& music, std::size_t piece_frames) {
    std::vector<DecodedRun> runs;
    std::vector<std::int16_t> piece;
    for (;;) {
        const decode::SampleFormat format = music.next_format();
        // Resized on each pass because the next format may have a different channel count.
        piece.resize(piece_frames * format.channels);
        const std::size_t got = music.read(piece.data(), piece_frames);
        // Zero frames marks the end of the decoded stream.
        if (got == 0) return runs;
        // A new run starts only when the format differs from the last one, so mono, stereo, mono
        // yields three runs.
        if (runs.empty() || runs.back().format != format) runs.push_back({format, {}});
        auto& samples = runs.back().samples;
        samples.insert(samples.end(), piece.begin(),
                       piece.begin() + static_cast<std::ptrdiff_t>(got * format.channels));
    }
}

// Concatenates every run, losing the format boundaries between them.
std::vector<std::int16_t> read_all(decode::MusicDecoder& music, std::size_t piece_frames) {
    std::vector<std::int16_t> all;
    for (const DecodedRun& run : read_runs(music, piece_frames)) {
        all.insert(all.end(), run.samples.begin(), run.samples.end());
    }
    return all;
}

int descriptors_open_on(const std::string& path) {
    // Symlinks are resolved so the path can match the absolute targets of /proc/self/fd links.
    const auto target = std::filesystem::weakly_canonical(path);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto link = std::filesystem::read_symlink(entry.path(), error);
        // Entries whose link cannot be read are skipped, not counted.
        if (!error && link == target) ++count;
    }
    return count;
}

std::uint64_t bytes_read_by_process() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // Each line has the form "key: value". Parsing stops at the first rchar entry.
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    throw std::runtime_error("no rchar in /proc/self/io");
}

StderrCapture::StderrCapture() {
    // Output already buffered goes to the real stderr before the redirect.
    std::fflush(stderr);
    char name[] = "/tmp/ondrel-stderr-XXXXXX";
    capture_ = mkstemp(name);
    if (capture_ < 0) throw std::runtime_error("mkstemp failed");
    // Unlinked at once, so the file exists only while capture_ stays open.
    unlink(name);
    saved_ = dup(STDERR_FILENO);
    dup2(capture_, STDERR_FILENO);
}

StderrCapture::~StderrCapture() { finish(); }

// saved_ becomes -1 after the first call, so the destructor's later call returns an empty string
// and does nothing.
std::string StderrCapture::finish() {
    if (saved_ < 0) return {};
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
    std::string text;
    char buffer[4096];
    // The redirected writes left the shared offset at the end, so the file is rewound before
    // reading it back.
    lseek(capture_, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(capture_, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(capture_);
    return text;
}

ReleaseTrace::ReleaseTrace() {
    int ends[2];
    // Nonblocking so lines() stops at an empty pipe instead of waiting; O_CLOEXEC keeps child
    // processes from inheriting either end.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
    read_end_ = ends[0];
    write_end_ = ends[1];
    host::enable_release_trace(write_end_);
}

ReleaseTrace::~ReleaseTrace() {
    // Tracing is turned off before the ends close, so the host does not write to a closed
    // descriptor.
    host::enable_release_trace(-1);
    close(read_end_);
    close(write_end_);
}

std::vector<std::string> ReleaseTrace::lines() {
    std::string text;
    char buffer[1024];
    // The loop ends when read returns -1 on the empty nonblocking pipe, after draining what was
    // buffered.
    for (ssize_t n; (n = ::read(read_end_, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    std::vector<std::string> out;
    std::istringstream in(text);
    // A final line with no trailing newline is still returned.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace sound_fixtures
