// ondrel_bench_sound: the music path without a device. It makes its own test files with
// libsndfile, as the tests make theirs (tests/support/sound_files.h), and measures the
// platform's own code on them: how much of "music.ogg" the decoder's open reads, the CPU time
// that decoding, converting (SDL's audio stream, set up as the engine sets it up) and mixing take
// per second of music, and the conversion's signal-to-noise ratio. Needs a sound server only for
// the engine's start, which fixes how SDL converts. Single-threaded: what the audio thread would
// do runs here.
//
//   ondrel_bench_sound make-ogg PATH SECONDS RATE CHANNELS    an Ogg Vorbis test file
//   ondrel_bench_sound measure WORK MUSIC LONG_OGG SECONDS
//       The figures: the bytes read at the start of LONG_OGG; the CPU per second of MUSIC (an
//       Ogg Vorbis file, the demo's own) and of a 22050 Hz mono WAV made here, SECONDS of each;
//       the audio thread's worst turn on WAVs of low rates, each at least SECONDS long.
#include <sndfile.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/report.h"
#include "bench/stats.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/converted_music.h"
#include "platform/decode/music_decoder.h"
#include "platform/files/buffered_reader.h"
#include "platform/files/file.h"
#include "tests/support/bytes_read.h"
#include "tests/support/file_contents.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/sound_files.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// The device's buffer, as the engine's mixer asks SDL for it: one callback's worth of frames.
constexpr std::size_t callback_frames = 1024;
constexpr audio::MixFormat device_format{2, 48000};

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "ondrel_bench_sound: %s\n", what.c_str());
    std::exit(1);
}

// A signal with the spectrum of music rather than of a test tone, so that the Vorbis encoder
// spends its bits as it would on music: a few chords of decaying harmonics over soft noise.
double music_like(double t, int channel, std::uint32_t& noise) {
    constexpr double notes[] = {220.0, 277.18, 329.63, 440.0, 554.37};
    double value = 0.0;
    const double beat = std::fmod(t, 0.5);
    const double bar = std::floor(t / 2.0);
    for (int i = 0; i < 5; ++i) {
        const double f = notes[i] * (1.0 + 0.125 * std::fmod(bar + i, 3.0));
        for (int harmonic = 1; harmonic <= 4; ++harmonic) {
            value +=
                std::sin(2.0 * std::numbers::pi * f * harmonic * t + channel) / (harmonic * 8.0);
        }
    }
    noise = noise * 1664525u + 1013904223u;
    const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
    return 0.6 * value * std::exp(-3.0 * beat) / 2.0 + 0.02 * white;
}

// The signal sampled frame after frame, each frame's channels in turn, into a file at path.
bool write_sound(const std::string& path, int format, double seconds, int rate, int channels,
                 double (*signal)(double, int, std::uint32_t&)) {
    std::uint32_t noise = 1;
    try {
        test_support::write_file(
            path, test_support::encode_sound(
                      format, channels, rate, static_cast<std::int64_t>(seconds * rate),
                      [&](std::int64_t first_frame, std::span<float> samples) {
                          for (std::size_t i = 0; i < samples.size(); ++i) {
                              const auto frame =
                                  first_frame + static_cast<std::int64_t>(i) / channels;
                              const int channel = static_cast<int>(i % channels);
                              samples[i] = static_cast<float>(
                                  signal(static_cast<double>(frame) / rate, channel, noise));
                          }
                      }));
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "ondrel_bench_sound: %s\n", error.what());
        return false;
    }
    return true;
}

// The amplitude of the quality test's sine: 6 dB below full scale, clear of clipping in the
// converter's overshoot, so its 16-bit samples alone allow about 92 dB.
constexpr double sine_amplitude = 0.5;
constexpr double sine_hz = 1000.0;

double sine(double t, int, std::uint32_t&) {
    return sine_amplitude * std::sin(2.0 * std::numbers::pi * sine_hz * t);
}

decode::MusicDecoder open_music(const std::string& path) {
    auto file = files::File::open_for_reading(path);
    if (!file) broken(path + ": " + file.failure().description);
    auto music = decode::MusicDecoder::open(files::BufferedReader(std::move(file).value()));
    if (!music) broken(path + ": " + music.failure().description);
    return std::move(music).value();
}

// This thread's own count, so that the sound server's threads do not count.
std::int64_t bytes_read_so_far() {
    try {
        return static_cast<std::int64_t>(
            test_support::bytes_read_by(test_support::Reader::calling_thread));
    } catch (const std::runtime_error& error) {
        broken(error.what());
    }
}

// The file's length in minutes, from libsndfile, which reads all of it to find out.
double minutes_of(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr || info.samplerate <= 0) broken("cannot read " + path);
    sf_close(file);
    return static_cast<double>(info.frames) / info.samplerate / 60.0;
}

void measure_bytes_at_start(const std::string& ogg) {
    const double minutes = minutes_of(ogg);
    const std::int64_t before = bytes_read_so_far();
    decode::MusicDecoder music = open_music(ogg);
    const std::int64_t read = bytes_read_so_far() - before;
    const auto size = static_cast<std::int64_t>(fs::file_size(ogg));
    print_row(
        {"Bytes read at start: decode::MusicDecoder::open of a " + fixed(minutes, 1) +
             "-minute Ogg Vorbis file (" + std::to_string(music.sample_rate()) + " Hz, " +
             std::to_string(music.channels()) +
             " channels) through the 8192-byte buffered "
             "reader, counted by the kernel (rchar)",
         std::to_string(read) + " bytes", std::to_string(size) + " bytes (the file)",
         fixed(static_cast<double>(read) / static_cast<double>(size) * 100.0, 3) + " % of the file",
         "< 65536 bytes", verdict(read < 65536)});
}

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What the engine's mixer does with one source, turn after turn: the buffer cleared, the music
// decoded, converted and added in, the sum clamped. Yields the CPU seconds it took.
double play_cpu_seconds(const std::string& path, double seconds) {
    auto converted = audio::ConvertedMusic::wrap(open_music(path), device_format);
    if (!converted) broken(path + ": " + converted.failure().description);
    std::vector<float> out(callback_frames * device_format.channels), scratch;
    const auto turns =
        static_cast<std::size_t>(seconds * device_format.sample_rate / callback_frames);
    const double start = thread_cpu_seconds();
    for (std::size_t turn = 0; turn < turns; ++turn) {
        std::fill(out.begin(), out.end(), 0.0f);
        if (!converted.value().mix_into(out.data(), callback_frames, scratch))
            broken(path + " ended early");
        for (float& sample : out) sample = std::clamp(sample, -1.0f, 1.0f);
    }
    return thread_cpu_seconds() - start;
}

// The decoder alone over the same music: the part of the work that no conversion can save.
double decode_cpu_seconds(const std::string& path, double seconds) {
    decode::MusicDecoder music = open_music(path);
    const auto frames_wanted = static_cast<std::size_t>(seconds * music.sample_rate());
    std::vector<std::int16_t> samples(4096 * music.channels());
    const double start = thread_cpu_seconds();
    for (std::size_t done = 0; done < frames_wanted;) {
        const std::size_t got = music.read(samples.data(), 4096);
        if (got == 0) broken(path + " ended early");
        done += got;
    }
    return thread_cpu_seconds() - start;
}

void measure_cpu(const std::string& label, const std::string& path, double seconds, int rounds) {
    std::vector<double> full, decode_only, conversion;
    for (int round = 0; round < rounds; ++round) {
        double played = 0, decoded = 0;
        if (round % 2 == 0) {
            decoded = decode_cpu_seconds(path, seconds);
            played = play_cpu_seconds(path, seconds);
        } else {
            played = play_cpu_seconds(path, seconds);
            decoded = decode_cpu_seconds(path, seconds);
        }
        full.push_back(played / seconds * 100.0);
        decode_only.push_back(decoded / seconds * 100.0);
        conversion.push_back((played - decoded) / seconds * 100.0);
    }
    const double percent = median(full);
    print_row({"Audio CPU per second of music, " + label +
                   " on a 48 kHz stereo device: decode, "
                   "conversion and mixing as the engine does them, % of one core (median of " +
                   std::to_string(rounds) + " rounds of " + fixed(seconds, 0) +
                   " s); baseline: "
                   "decoding alone",
               fixed(percent, 3) + " %", fixed(median(decode_only), 3) + " %",
               "conversion and mixing: +" + fixed(median(conversion), 3) + " % of one core",
               "< 1 %", verdict(percent < 1.0)});
}

// Least-squares fit of a sine of the known frequency (with an offset) to one channel; yields
// the ratio of the fitted sine's power to the power of what is left, in dB.
double fitted_snr_db(const std::vector<float>& interleaved, int channels, int channel, double rate,
                     std::size_t first, std::size_t last) {
    const double omega = 2.0 * std::numbers::pi * sine_hz / rate;
    double ss = 0, sc = 0, cc = 0, s1 = 0, c1 = 0, n = 0, ys = 0, yc = 0, y1 = 0;
    for (std::size_t i = first; i < last; ++i) {
        const double s = std::sin(omega * static_cast<double>(i));
        const double c = std::cos(omega * static_cast<double>(i));
        const double y = interleaved[i * static_cast<std::size_t>(channels) + channel];
        ss += s * s, sc += s * c, cc += c * c, s1 += s, c1 += c, n += 1;
        ys += y * s, yc += y * c, y1 += y;
    }
    // Normal equations for y = a sin + b cos + d, solved by Cramer's rule.
    const double m[3][3] = {{ss, sc, s1}, {sc, cc, c1}, {s1, c1, n}};
    const double v[3] = {ys, yc, y1};
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    double solution[3];
    for (int k = 0; k < 3; ++k) {
        double replaced[3][3];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) replaced[r][c] = c == k ? v[r] : m[r][c];
        }
        solution[k] = det(replaced) / det(m);
    }
    double signal = 0, residue = 0;
    for (std::size_t i = first; i < last; ++i) {
        const double fit = solution[0] * std::sin(omega * static_cast<double>(i)) +
                           solution[1] * std::cos(omega * static_cast<double>(i)) + solution[2];
        const double y = interleaved[i * static_cast<std::size_t>(channels) + channel];
        signal += (fit - solution[2]) * (fit - solution[2]);
        residue += (y - fit) * (y - fit);
    }
    return 10.0 * std::log10(signal / residue);
}

void measure_quality(const fs::path& work) {
    const std::string path = (work / "sine-44100.wav").string();
    constexpr double seconds = 3.0;
    if (!write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, seconds, 44100, 2, sine)) {
        broken("cannot write " + path);
    }
    auto converted = audio::ConvertedMusic::wrap(open_music(path), device_format);
    if (!converted) broken(path + ": " + converted.failure().description);
    std::vector<float> out, turn(callback_frames * device_format.channels), scratch;
    bool more = true;
    while (more) {
        std::fill(turn.begin(), turn.end(), 0.0f);
        more = converted.value().mix_into(turn.data(), callback_frames, scratch);
        out.insert(out.end(), turn.begin(), turn.end());
    }
    const std::size_t frames = out.size() / device_format.channels;
    // A tenth of a second off each end: the converter's start and the padding after its end.
    const std::size_t margin = device_format.sample_rate / 10;
    const std::size_t expected = static_cast<std::size_t>(seconds * device_format.sample_rate);
    // The last turn is filled up with silence, and the converter may give a frame more or less.
    if (frames < expected * 9 / 10 || frames > expected + margin) {
        broken("the conversion gave " + std::to_string(frames) + " frames for " +
               std::to_string(expected));
    }
    double worst = 1e9;
    for (int channel = 0; channel < device_format.channels; ++channel) {
        worst = std::min(worst, fitted_snr_db(out, device_format.channels, channel,
                                              device_format.sample_rate, margin, frames - margin));
    }
    const double quantisation_db = 6.02 * 16 + 1.76 + 20.0 * std::log10(sine_amplitude);
    print_row(
        {"Conversion quality: a 1 kHz sine at -6 dBFS in a 16-bit 44.1 kHz stereo WAV, "
         "converted to 48 kHz as the engine converts it: signal to noise and distortion "
         "(fitted sine against the rest), worse channel; baseline: the 16-bit samples' own "
         "limit",
         fixed(worst, 1) + " dB", fixed(quantisation_db, 1) + " dB",
         fixed(worst - quantisation_db, 1) + " dB", "≥ 80 dB", verdict(worst >= 80.0)});
}

// One turn of the mixer at 48 kHz: its device buffer (mixer.cpp).
constexpr std::size_t turn_frames = 2048;

// The source frames over which the worst turn is sought: enough for the converter's first
// output and the next of its 512-frame pieces at the first step's input.
constexpr double worst_turn_source_frames = 600;
// Each turn's work is the same from round to round; the machine's interruptions are not.
constexpr int worst_turn_rounds = 3;

// The CPU milliseconds of each of the mixer's turns over the music, one after the other, and the
// most heap that the music held meanwhile.
std::vector<double> turn_cpu_ms(const std::string& path, double& peak_heap) {
    const double heap_before = static_cast<double>(test_support::heap_bytes_in_use());
    auto converted = audio::ConvertedMusic::wrap(open_music(path), device_format);
    if (!converted) broken(path + ": " + converted.failure().description);
    std::vector<float> out(turn_frames * device_format.channels), scratch;
    std::vector<double> turns;
    for (bool more = true; more;) {
        std::fill(out.begin(), out.end(), 0.0f);
        const double start = thread_cpu_seconds();
        more = converted.value().mix_into(out.data(), turn_frames, scratch);
        turns.push_back((thread_cpu_seconds() - start) * 1000.0);
        peak_heap = std::max(peak_heap,
                             static_cast<double>(test_support::heap_bytes_in_use()) - heap_before);
    }
    return turns;
}

// The mixer's turns over a whole mono WAV at the rate: the turn that took longest, each turn
// taken at its least CPU time over the rounds, against the median turn.
void measure_worst_turn(const fs::path& work, int rate, double seconds) {
    const std::string path = (work / ("tone-" + std::to_string(rate) + ".wav")).string();
    const double length = std::max(seconds, worst_turn_source_frames / rate);
    test_support::write_file(path, test_support::encode_tone({.sample_rate = rate,
                                                              .channels = 1,
                                                              .frequency = rate / 8.0,
                                                              .seconds = length,
                                                              .amplitude = sine_amplitude},
                                                             test_support::SoundFormat::wav));
    double peak_heap = 0;
    std::vector<double> turns = turn_cpu_ms(path, peak_heap);
    for (int round = 1; round < worst_turn_rounds; ++round) {
        const std::vector<double> again = turn_cpu_ms(path, peak_heap);
        for (std::size_t i = 0; i < std::min(turns.size(), again.size()); ++i) {
            turns[i] = std::min(turns[i], again[i]);
        }
    }
    const auto worst = std::max_element(turns.begin(), turns.end());
    const double turn_ms = 1000.0 * turn_frames / device_format.sample_rate;
    const double worst_at =
        static_cast<double>(worst - turns.begin()) * turn_frames / device_format.sample_rate;
    print_row({"Audio thread's worst turn, a " + std::to_string(rate) + " Hz mono 16-bit WAV of " +
                   fixed(length, 0) +
                   " s on a 48 kHz stereo device: CPU ms of the longest of the mixer's 2048-frame "
                   "turns (decode, conversion, mixing; each turn's least of " +
                   std::to_string(worst_turn_rounds) + " rounds); baseline: the median turn",
               fixed(*worst, 3) + " ms", fixed(median(turns), 3) + " ms",
               "at " + fixed(worst_at, 1) + " s of the music; the music's heap at most " +
                   fixed(peak_heap / 1048576.0, 2) + " MiB",
               "< " + fixed(turn_ms / 10, 1) + " ms (a tenth of a turn)",
               verdict(*worst < turn_ms / 10)});
}

int measure(const fs::path& work, const std::string& music, const std::string& long_ogg,
            double seconds) {
    // The engine's first use starts SDL's audio as the engine starts it, which decides how SDL
    // converts rates; the queue shows the default device's own format.
    std::optional<audio::OutputDevice> device = audio::OutputDevice::default_device();
    if (!device) broken("no default output device (is a sound server running?)");
    auto queue = audio::PlaybackQueue::open(*device);
    if (!queue) broken("the playback queue did not open: " + queue.failure().description);
    print_note("the default device mixes in " + std::to_string(queue.value().sample_rate()) +
               " Hz, " + std::to_string(queue.value().channels()) +
               " channels; the figures below "
               "are for 48000 Hz, 2 channels");

    measure_bytes_at_start(long_ogg);

    fs::create_directories(work);
    const std::string wav = (work / "music-22050-mono.wav").string();
    if (!write_sound(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, seconds + 1.0, 22050, 1, music_like)) {
        broken("cannot write the test music in " + work.string());
    }
    measure_cpu("the demo's own music (" + fs::path(music).filename().string() + ", " +
                    std::to_string(open_music(music).sample_rate()) + " Hz, " +
                    std::to_string(open_music(music).channels()) + " channels, Ogg Vorbis)",
                music, seconds, 5);
    measure_cpu("22050 Hz mono 16-bit WAV", wav, seconds, 5);
    measure_quality(work);
    for (const int rate : {1, 20, 100, 187, 44100}) measure_worst_turn(work, rate, seconds);
    return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make-ogg" && argc == 6) {
        const bool written =
            bench::write_sound(argv[2], SF_FORMAT_OGG | SF_FORMAT_VORBIS, std::atof(argv[3]),
                               std::atoi(argv[4]), std::atoi(argv[5]), bench::music_like);
        return written ? 0 : 1;
    }
    if (mode == "measure" && argc == 6) {
        return bench::measure(argv[2], argv[3], argv[4], std::atof(argv[5]));
    }
    std::fprintf(stderr,
                 "usage: %s make-ogg PATH SECONDS RATE CHANNELS\n"
                 "       %s measure WORK MUSIC LONG_OGG SECONDS\n",
                 argv[0], argv[0]);
    return 2;
}
