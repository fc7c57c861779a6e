// Music files made at test time with libsndfile: a sine tone (or silence, amplitude 0) as WAV or
// Ogg Vorbis bytes, ready to be written as the demo's "music.ogg". Any thread.
#pragma once

#include <string>

namespace e2e {

enum class SoundFormat { wav, ogg_vorbis };

struct Tone {
    int sample_rate = 22050;
    int channels = 1;
    double frequency = 1000.0;
    double seconds = 20.0;
    double amplitude = 0.0;  // of full scale; 0 is silence, kind to whoever hears the sink
};

// Throws std::runtime_error when libsndfile cannot write the format.
std::string encode_tone(const Tone& tone, SoundFormat format);

}  // namespace e2e
