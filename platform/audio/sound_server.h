// Asks the PulseAudio server, before SDL's audio starts, whether it has a default playback
// device. SDL 2.26's PulseAudio backend copies the server's default sink and source names
// without looking, and crashes when a server that answers has no sink. Depends on libpulse.
// Main thread.
#pragma once

namespace audio {

enum class SoundServer {
    absent,            // no server answers
    without_a_device,  // it answers, but has no default sink (or no default source)
    with_a_device,
};

SoundServer ask_sound_server();

}  // namespace audio
