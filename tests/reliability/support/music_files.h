// The music files of the reliability tests that start from a real encoding: Ogg Vorbis streams
// made with libsndfile, taken apart into pages to be damaged, and the count of samples per second
// that turns a page's granule position into a time in the music. Test's main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/reliability/support/ogg_pages.h"

namespace reliability {

struct OggMusic {
    int sample_rate = 44100;
    int channels = 2;
    double seconds = 6.0;
    double frequency = 440.0;
};

// A quiet tone, whole and valid, split into its pages.
std::vector<OggPage> ogg_tone_pages(const OggMusic& music);

// The tones one after the other, as `cat a.ogg b.ogg` chains files: a stream of several links,
// each with a serial number of its own, by which the decoder tells them apart.
std::string chained_ogg(const std::vector<OggMusic>& links);

// The sample count at a time in the music, for granule positions.
std::int64_t samples_at(const OggMusic& music, double seconds);

}  // namespace reliability
