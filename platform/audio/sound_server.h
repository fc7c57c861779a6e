// Asks the PulseAudio server, before SDL's audio starts, whether it has a default playback
// device. SDL 2.26's PulseAudio backend copies the server's default sink and source names
// without looking, and crashes when a server that answers has no sink. Also holds the bound on
// every wait of the engine on the server, and sends libpulse's own log lines, SDL's included, to
// the system log before the first of them. Depends on libpulse. Main thread.
#pragma once

#include <chrono>

namespace audio {

// How long any one wait on the sound server may last before the demo takes it for a server that
// does not answer. A server on this machine answers in milliseconds, and a busy one (mixing while
// the sanitizer build and llvmpipe take every core) in well under a second; libpulse's own
// limit is 30 s for each reply, which is how long the console would show "- audio" and nothing
// else without this bound.
inline constexpr std::chrono::seconds sound_server_answer_bound{5};

enum class SoundServer {
    absent,            // no server answers, or none within the bound
    without_a_device,  // it answers, but has no default sink (or no default source)
    with_a_device,
};

SoundServer ask_sound_server();

}  // namespace audio
