#include "platform/audio/audio_engine.h"

#include <SDL.h>

#include <future>
#include <mutex>
#include <utility>

#include "platform/audio/converted_music.h"
#include "platform/audio/mixer.h"
#include "platform/audio/server_wait.h"
#include "platform/audio/sound_server.h"

namespace audio {

struct OutputDevice::State {
    // None where the sound server cannot say what it mixes in for the device.
    std::optional<ReportedFormat> reported;
};

struct PlaybackQueue::State {
    // The slot for the receiving end of the latest end-of-sound signal, under its own lock.
    std::mutex slot_lock;
    std::optional<std::future<void>> end_of_sound;
    // The queue's share of the engine: the mixer itself belongs to the engine.
    Mixer* mixer = nullptr;
};

namespace {

// Starts SDL's audio once per process; it is never shut down.
bool audio_started() {
    static const bool started = [] {
        // Only the sound server: ALSA, SDL's fallback, writes its complaints on standard error.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "pulseaudio", SDL_HINT_OVERRIDE);
        // Ctrl+C in the console must end the program, not become an event.
        SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
        // libsamplerate's fastest sinc converter keeps a 1 kHz tone about 92 dB above the noise
        // taken from 44.1 to 48 kHz, as its best one does, at a quarter of the best one's cost
        // (under 1 % of a core against over 3 %); SDL's own converter reaches only about 62 dB.
        SDL_SetHintWithPriority(SDL_HINT_AUDIO_RESAMPLING_MODE, "fast", SDL_HINT_OVERRIDE);
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }();
    return started;
}

struct DeviceAnswer {
    bool present = false;
    std::optional<ReportedFormat> reported;
};

// The default device as SDL sees it once its audio has started. Starting it connects to the
// server and lists its devices, and waits for each answer.
DeviceAnswer default_device_seen_by_sdl() {
    if (!audio_started()) return {};
    char* name = nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
        SDL_free(name);
        return {true, ReportedFormat{spec.channels, spec.freq}};
    }
    // -1 is a backend that cannot count its devices: the default one may still open.
    if (SDL_GetNumAudioDevices(0) == 0) return {};
    return {true, std::nullopt};
}

}  // namespace

std::optional<OutputDevice> OutputDevice::default_device() {
    if (ask_sound_server() != SoundServer::with_a_device) return std::nullopt;
    // A server that stops answering after the lookup leaves no device either.
    const auto answer = wait_for_server(default_device_seen_by_sdl);
    if (!answer || !answer->present) return std::nullopt;
    return OutputDevice(std::make_unique<State>(State{answer->reported}));
}

OutputDevice::OutputDevice(std::unique_ptr<State> state) : state_(std::move(state)) {}
OutputDevice::OutputDevice(OutputDevice&&) noexcept = default;
OutputDevice& OutputDevice::operator=(OutputDevice&&) noexcept = default;
OutputDevice::~OutputDevice() = default;

Result<PlaybackQueue> PlaybackQueue::open(const OutputDevice& device) {
    auto mixer = Mixer::for_default_device(device.state_->reported);
    if (!mixer) return mixer.failure();
    auto state = std::make_unique<State>();
    state->mixer = mixer.value();
    return PlaybackQueue(std::move(state));
}

PlaybackQueue::PlaybackQueue(std::unique_ptr<State> state) : state_(std::move(state)) {}
PlaybackQueue::PlaybackQueue(PlaybackQueue&&) noexcept = default;
PlaybackQueue& PlaybackQueue::operator=(PlaybackQueue&&) noexcept = default;
PlaybackQueue::~PlaybackQueue() = default;

std::uint16_t PlaybackQueue::channels() const { return state_->mixer->format().channels; }
std::uint32_t PlaybackQueue::sample_rate() const { return state_->mixer->format().sample_rate; }

void PlaybackQueue::append(decode::MusicDecoder music) {
    std::promise<void> ended;
    {
        std::lock_guard lock(state_->slot_lock);
        state_->end_of_sound = ended.get_future();
    }
    auto converted = ConvertedMusic::wrap(std::move(music), state_->mixer->format());
    if (!converted) {
        // SDL cannot convert from this music: it ends before it began.
        ended.set_value();
        return;
    }
    state_->mixer->add(std::move(converted).value(), std::move(ended));
}

}  // namespace audio
