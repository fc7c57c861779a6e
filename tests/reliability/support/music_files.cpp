/*
 * Builds test music from encoded tones. Each tone becomes Ogg Vorbis split into pages, and
 * chained_ogg joins several such page lists into one stream.
 */
#include "tests/reliability/support/music_files.h"

#include "tests/support/sound_files.h"

namespace reliability {

std::vector<OggPage> ogg_tone_pages(const OggMusic& music) {
    return split_ogg_pages(test_support::encode_tone({.sample_rate = music.sample_rate,
                                                      .channels = music.channels,
                                                      .frequency = music.frequency,
                                                      .seconds = music.seconds,
                                                      .amplitude = 0.05},
                                                     test_support::SoundFormat::ogg_vorbis));
}

std::string chained_ogg(const std::vector<OggMusic>& links) {
    std::vector<OggPage> chain;
    for (const OggMusic& link : links) {
        std::vector<OggPage> pages = ogg_tone_pages(link);
        if (!chain.empty()) {
            // Each later link takes the serial of the chain's last page plus one, so three links
            // get serials s, s+1 and s+2, where s is the first link's. set_serial_number reseals
            // every page it changes.
            for (OggPage& page : pages) page.set_serial_number(chain.back().serial_number() + 1);
        }
        chain.insert(chain.end(), pages.begin(), pages.end());
    }
    return join_ogg_pages(chain);
}

std::int64_t samples_at(const OggMusic& music, double seconds) {
    // Truncates toward zero: 1.5 s at 44100 Hz gives 66150.
    return static_cast<std::int64_t>(seconds * music.sample_rate);
}

}  // namespace reliability
