/*
 * Produces the samples and observations the music tests work with: tones makes input, open_music
 * and read_runs take a file through the decoder to samples, and the rest watch the process.
 * read_all only joins the runs that read_runs gathers. StderrCapture and ReleaseTrace redirect
 * output into their own descriptor while they live and undo this when destroyed, so each must
 * outlive the code whose output it collects.
 */
#include "tests/unit/support/sound_fixtures.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "platform/files/buffered_reader.h"
#include "platform/files/file.h"
#include "src/release_trace.h"

namespace sound_fixtures {

std::vector<std::int16_t> tones(std::size_t frames, int channels, int sample_rate) {
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Channel c sounds at 220·(c+1) Hz, so in stereo channel 0 is 220 Hz and channel 1 is
            // 440 Hz; frame 0 is silent on every channel.
            const double hz = 220.0 * (c + 1);
            const double t = static_cast<double>(f) / sample_rate;
            samples[f * channels + c] =
                static_cast<std::int16_t>(16384.0 * std::sin(2 * M_PI * hz * t));
        }
    }
    return samples;
}

Result<decode::MusicDecoder> open_music(const std::string& path, std::int64_t start) {
    auto file = files::File::open_for_reading(path);
    if (!file) return file.failure();
    files::BufferedReader reader(std::move(file).value());
    // A start of zero skips the seek; a failed open or seek returns its failure before any decoder
    // exists.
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
        // The format is asked for before each piece so the buffer fits its channel count; a
        // changed format starts a new run, and a read of zero frames ends the loop.
        const decode::SampleFormat format = music.next_format();
        piece.resize(piece_frames * format.channels);
        const std::size_t got = music.read(piece.data(), piece_frames);
        if (got == 0) return runs;
        if (runs.empty() || runs.back().format != format) runs.push_back({format, {}});
        auto& samples = runs.back().samples;
        samples.insert(samples.end(), piece.begin(),
                       piece.begin() + static_cast<std::ptrdiff_t>(got * format.channels));
    }
}

std::vector<std::int16_t> read_all(decode::MusicDecoder& music, std::size_t piece_frames) {
    std::vector<std::int16_t> all;
    for (const DecodedRun& run : read_runs(music, piece_frames)) {
        all.insert(all.end(), run.samples.begin(), run.samples.end());
    }
    return all;
}

int descriptors_open_on(const std::string& path) {
    // The links under /proc/self/fd are compared with a canonical path; entries whose link cannot
    // be read are skipped.
    const auto target = std::filesystem::weakly_canonical(path);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto link = std::filesystem::read_symlink(entry.path(), error);
        if (!error && link == target) ++count;
    }
    return count;
}

StderrCapture::StderrCapture() {
    std::fflush(stderr);
    char name[] = "/tmp/ondrel-stderr-XXXXXX";
    capture_ = mkstemp(name);
    if (capture_ < 0) throw std::runtime_error("mkstemp failed");
    // Once unlinked, the file lasts only as long as capture_ stays open.
    unlink(name);
    saved_ = dup(STDERR_FILENO);
    dup2(capture_, STDERR_FILENO);
}

StderrCapture::~StderrCapture() { finish(); }

std::string StderrCapture::finish() {
    // A negative saved_ means finish already ran, so the destructor after an explicit finish does
    // nothing.
    if (saved_ < 0) return {};
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
    std::string text;
    char buffer[4096];
    // The redirected writes moved the shared offset to the end, so it is rewound before reading
    // back.
    lseek(capture_, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(capture_, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(capture_);
    return text;
}

ReleaseTrace::ReleaseTrace() {
    int ends[2];
    // Non-blocking, so the read loop in lines stops when the pipe is empty instead of waiting.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
    read_end_ = ends[0];
    write_end_ = ends[1];
    host::enable_release_trace(write_end_);
}

ReleaseTrace::~ReleaseTrace() {
    host::enable_release_trace(-1);
    close(read_end_);
    close(write_end_);
}

std::vector<std::string> ReleaseTrace::lines() {
    std::string text;
    char buffer[1024];
    for (ssize_t n; (n = ::read(read_end_, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace sound_fixtures
