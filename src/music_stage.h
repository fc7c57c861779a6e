// The music: prepared in "- audio\n" (device, playback queue, "music.ogg" and its decoder),
// started once in "- start\n", never touched again.
#pragma once

#include "platform/audio/audio_engine.h"
#include "platform/decode/music_decoder.h"

namespace host {

inline constexpr const char* music_path = "music.ogg";

audio::OutputDevice take_output_device();
audio::PlaybackQueue open_playback_queue(const audio::OutputDevice& device);
// Opens "music.ogg" behind the 8192-byte buffered reader and recognises it by content.
decode::MusicDecoder open_music();
// Hands the music to the queue, which plays it once on the audio thread. Never waits.
void start_music(audio::PlaybackQueue& queue, decode::MusicDecoder music);

}  // namespace host
