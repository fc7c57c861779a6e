// make_music: synthesises the demo's own music, a 43-second piece in A minor at 96
// beats a minute, and writes it as a 16-bit stereo WAV (tools/make_music.sh encodes it to
// assets/music.ogg). Standard library only. Single-threaded command-line tool.
//
// Four chords (Am7, Fmaj7, C, G) repeat four times under a pad, a sixteenth-note arpeggio with a
// ping-pong echo, a 3-3-2 bass line, a sine kick and a noise hi-hat; the bass and kick enter at
// the fifth bar, the hi-hat at the ninth, and a held Am closes the piece. Every voice is additive
// or filtered noise, so nothing aliases, and the mix is scaled to a fixed peak, so nothing clips.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

constexpr int kSampleRate = 48000;
constexpr double kBeat = 60.0 / 96.0;
constexpr double kBar = 4 * kBeat;
constexpr int kBars = 16;
constexpr double kCodaLength = 3.0;
constexpr double kLength = kBars * kBar + kCodaLength;
constexpr double kFadeIn = 2.0;
constexpr double kFadeOut = 4.0;
// Below full scale, so the Vorbis encoder's small overshoots stay clear of clipping too.
constexpr double kPeak = 0.8;

constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct Chord {
    int bass;                     // MIDI note
    std::array<int, 4> pad;       // MIDI notes
    std::array<int, 5> arpeggio;  // MIDI notes, low to high
};

const std::array<Chord, 4> kProgression{{
    {45, {57, 60, 64, 67}, {69, 72, 76, 79, 81}},  // Am7
    {41, {53, 57, 60, 64}, {65, 69, 72, 76, 77}},  // Fmaj7
    {48, {55, 60, 64, 67}, {67, 72, 76, 79, 84}},  // C
    {43, {55, 59, 62, 67}, {67, 71, 74, 79, 83}},  // G
}};

double frequency(int midi_note) { return 440.0 * std::pow(2.0, (midi_note - 69) / 12.0); }

struct Track {
    std::vector<double> left;
    std::vector<double> right;

    Track()
        : left(static_cast<std::size_t>(kLength * kSampleRate)),
          right(static_cast<std::size_t>(kLength * kSampleRate)) {}

    std::size_t size() const { return left.size(); }

    // Renders `voice(t)` for t in [0, duration) from `start` on, panned -1 (left) to 1 (right).
    template <typename Voice>
    void add(double start, double duration, double pan, Voice voice) {
        const auto first = static_cast<std::size_t>(start * kSampleRate);
        const auto count = static_cast<std::size_t>(duration * kSampleRate);
        const double left_gain = std::sqrt(0.5 * (1.0 - pan));
        const double right_gain = std::sqrt(0.5 * (1.0 + pan));
        for (std::size_t i = 0; i < count && first + i < size(); ++i) {
            const double sample = voice(static_cast<double>(i) / kSampleRate);
            left[first + i] += left_gain * sample;
            right[first + i] += right_gain * sample;
        }
    }

    void mix_into(Track& other, double gain) const {
        for (std::size_t i = 0; i < size(); ++i) {
            other.left[i] += gain * left[i];
            other.right[i] += gain * right[i];
        }
    }
};

// Linear attack and release around a held level; zero at both ends, so notes never click.
double envelope(double t, double duration, double attack, double release) {
    const double in = std::min(1.0, t / attack);
    const double out = std::clamp((duration - t) / release, 0.0, 1.0);
    return in * out;
}

// A soft, saw-like tone from a few harmonics with falling weights.
double harmonics(double phase, int count, double rolloff) {
    double sum = 0.0;
    for (int n = 1; n <= count; ++n) sum += std::sin(n * phase) / std::pow(n, rolloff);
    return sum;
}

double pad_tone(double f, double t) { return harmonics(kTwoPi * f * t, 10, 1.6); }
double bass_tone(double f, double t) { return harmonics(kTwoPi * f * t, 4, 2.2); }

void add_pad(Track& track, double start, const Chord& chord) {
    const double duration = kBar + 0.6;
    for (const int note : chord.pad) {
        const double f = frequency(note);
        // A slight detune between the channels widens the pad without moving its pitch.
        for (const double pan : {-0.8, 0.8}) {
            const double detuned = f * (1.0 + 0.0015 * pan);
            track.add(start, duration, pan, [=](double t) {
                return 0.05 * envelope(t, duration, 0.35, 0.6) * pad_tone(detuned, t);
            });
        }
    }
}

void add_arpeggio(Track& track, double start, const Chord& chord) {
    static constexpr std::array<int, 16> kPattern{0, 2, 1, 3, 2, 4, 3, 1, 0, 2, 1, 3, 2, 4, 3, 2};
    const double step = kBeat / 4;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        const double f = frequency(chord.arpeggio[kPattern[i]]);
        const double accent = i % 4 == 0 ? 1.0 : 0.7;
        track.add(start + i * step, 0.5, 0.0, [=](double t) {
            const double decay = std::exp(-t / 0.16) * envelope(t, 0.5, 0.003, 0.05);
            return 0.12 * accent * decay * harmonics(kTwoPi * f * t, 5, 1.8);
        });
    }
}

// Each echo comes back from the other side, a little darker and quieter than the last.
Track with_ping_pong_echo(const Track& dry) {
    Track out = dry;
    std::vector<double> left_line(dry.size());
    std::vector<double> right_line(dry.size());
    const auto delay = static_cast<std::size_t>(3 * kBeat / 4 * kSampleRate);
    double left_tone = 0.0;
    double right_tone = 0.0;
    for (std::size_t i = delay; i < dry.size(); ++i) {
        const double send = 0.5 * (dry.left[i - delay] + dry.right[i - delay]);
        left_tone += 0.5 * (right_line[i - delay] - left_tone);
        right_tone += 0.5 * (left_line[i - delay] - right_tone);
        left_line[i] = 0.45 * send + 0.55 * left_tone;
        right_line[i] = 0.55 * right_tone;
        out.left[i] += left_line[i];
        out.right[i] += right_line[i];
    }
    return out;
}

void add_bass(Track& track, double start, const Chord& chord) {
    // 3-3-2 in eighths: root, root, then the octave, and a fifth to lead into the next bar.
    struct Hit {
        int eighth;
        int length;
        int interval;
    };
    static constexpr std::array<Hit, 4> kRhythm{{{0, 3, 0}, {3, 3, 0}, {6, 1, 12}, {7, 1, 7}}};
    const double eighth = kBeat / 2;
    for (const Hit& hit : kRhythm) {
        const double f = frequency(chord.bass + hit.interval);
        const double duration = hit.length * eighth - 0.02;
        track.add(start + hit.eighth * eighth, duration, 0.0, [=](double t) {
            const double body = 0.6 + 0.4 * std::exp(-t / 0.12);
            return 0.22 * body * envelope(t, duration, 0.005, 0.03) * bass_tone(f, t);
        });
    }
}

void add_kick(Track& track, double start) {
    track.add(start, 0.4, 0.0, [](double t) {
        // The pitch falls from 150 Hz to 48 Hz; the phase is the integral of that sweep.
        const double sweep = 0.035;
        const double phase =
            kTwoPi * (48.0 * t + (150.0 - 48.0) * sweep * (1 - std::exp(-t / sweep)));
        return 0.5 * std::exp(-t / 0.11) * envelope(t, 0.4, 0.001, 0.05) * std::sin(phase);
    });
}

// White noise from a fixed seed, so every run writes the same file.
struct Noise {
    std::uint32_t state = 0x2545f491u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483648.0 - 1.0;
    }
};

// A one-pole filter: `low` follows the input with the given corner frequency.
struct OnePole {
    double coefficient;
    double low = 0.0;
    explicit OnePole(double corner_hz)
        : coefficient(1.0 - std::exp(-kTwoPi * corner_hz / kSampleRate)) {}
    double lowpass(double in) { return low += coefficient * (in - low); }
    double highpass(double in) { return in - lowpass(in); }
};

void add_hat(Track& track, double start, double gain, Noise& noise) {
    // Noise between about 7 and 11 kHz: bright enough to tick, without the hiss at the very top.
    OnePole high_a(7000.0);
    OnePole high_b(7000.0);
    OnePole low_a(11000.0);
    OnePole low_b(11000.0);
    track.add(start, 0.08, 0.3, [&, gain](double t) {
        const double high = high_b.highpass(high_a.highpass(noise.next()));
        const double band = low_b.lowpass(low_a.lowpass(high));
        return gain * std::exp(-t / 0.022) * envelope(t, 0.08, 0.001, 0.01) * band;
    });
}

Track compose() {
    Track mix;
    Track arpeggio;
    Noise noise;
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = kProgression[bar % kProgression.size()];
        const double start = bar * kBar;
        add_pad(mix, start, chord);
        add_arpeggio(arpeggio, start, chord);
        if (bar >= 4) add_bass(mix, start, chord);
        for (int beat = 0; beat < 4; ++beat) {
            const double at = start + beat * kBeat;
            const bool four_on_the_floor = bar >= 8;
            if (bar >= 4 && (four_on_the_floor || beat % 2 == 0)) add_kick(mix, at);
            if (bar >= 8) {
                add_hat(mix, at + kBeat / 2, 2.0, noise);
                add_hat(mix, at + kBeat / 4, 0.6, noise);
                add_hat(mix, at + 3 * kBeat / 4, 0.6, noise);
            }
        }
    }
    // The coda: Am held over a last low A while the echo dies away.
    const double coda = kBars * kBar;
    const Chord& home = kProgression[0];
    for (const int note : home.pad) {
        mix.add(coda, kCodaLength, 0.0, [f = frequency(note)](double t) {
            return 0.09 * envelope(t, kCodaLength, 0.05, 2.5) * pad_tone(f, t);
        });
    }
    mix.add(coda, kCodaLength, 0.0, [f = frequency(home.bass)](double t) {
        return 0.25 * envelope(t, kCodaLength, 0.005, 2.5) * bass_tone(f, t);
    });
    add_kick(mix, coda);

    with_ping_pong_echo(arpeggio).mix_into(mix, 1.0);
    return mix;
}

void shape_and_normalise(Track& mix) {
    double peak = 0.0;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double fade = std::min({1.0, t / kFadeIn, (kLength - t) / kFadeOut});
        mix.left[i] *= fade;
        mix.right[i] *= fade;
        peak = std::max({peak, std::abs(mix.left[i]), std::abs(mix.right[i])});
    }
    const double gain = peak > 0.0 ? kPeak / peak : 1.0;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        mix.left[i] *= gain;
        mix.right[i] *= gain;
    }
}

void put_le(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool write_wav(const char* path, const Track& mix) {
    constexpr int kChannels = 2;
    constexpr int kBytesPerSample = 2;
    const auto data_size = static_cast<std::uint32_t>(mix.size() * kChannels * kBytesPerSample);
    std::vector<char> out;
    out.reserve(44 + data_size);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put_le(out, 36 + data_size, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, kChannels, 2);
    put_le(out, kSampleRate, 4);
    put_le(out, kSampleRate * kChannels * kBytesPerSample, 4);
    put_le(out, kChannels * kBytesPerSample, 2);
    put_le(out, 8 * kBytesPerSample, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put_le(out, data_size, 4);
    for (std::size_t i = 0; i < mix.size(); ++i) {
        for (const double sample : {mix.left[i], mix.right[i]}) {
            const auto value = static_cast<std::int16_t>(std::lround(sample * 32767.0));
            put_le(out, static_cast<std::uint16_t>(value), 2);
        }
    }
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    Track mix = compose();
    shape_and_normalise(mix);
    if (!write_wav(argv[1], mix)) {
        std::fprintf(stderr, "make_music: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
