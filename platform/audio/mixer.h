// The mixer on the default output device: an SDL audio device opened in 32-bit float in the mix
// format, and the list of sources that its callback mixes. A mixer, once opened, lives until the
// process ends and is never destroyed: the music it was given goes on playing after the playback
// queue is released. The list is filled on the main thread; the device is opened on a thread of
// its own (server_wait.h); the callback runs on SDL's audio thread.
#pragma once

#include <SDL_audio.h>

#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/audio/converted_music.h"
#include "platform/audio/mix_format.h"
#include "platform/result.h"

namespace audio {

// The format as the sound server reported it, unchecked.
struct ReportedFormat {
    int channels = 0;
    int sample_rate = 0;
};

class Mixer {
  public:
    // The mixer for the default device in the reported format, opening the device at the first
    // request for that format; without a report, in the format that opening the device with
    // every change of channel count and rate allowed yields. Main thread.
    static Result<Mixer*> for_default_device(const std::optional<ReportedFormat>& reported);

    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    MixFormat format() const { return format_; }

    // Puts the music at the end of the list under the list's lock; the callback takes it on
    // its next turn. Main thread.
    void add(ConvertedMusic music, std::promise<void> ended);

  private:
    struct Source {
        ConvertedMusic music;
        std::promise<void> ended;  // the sending end of the end-of-sound signal
    };

    explicit Mixer(std::optional<ReportedFormat> reported) : reported_(reported) {}
    Result<Done> open_device();
    // SDL's audio callback: runs on SDL's audio thread.
    static void SDLCALL fill(void* mixer, Uint8* bytes, int length);
    void mix(float* out, std::size_t frames);

    std::optional<ReportedFormat> reported_;
    MixFormat format_;
    SDL_AudioDeviceID device_ = 0;

    std::mutex list_lock_;
    std::vector<Source> incoming_;  // under list_lock_

    // The audio thread's own.
    std::vector<Source> playing_;
    std::vector<float> scratch_;
};

}  // namespace audio
