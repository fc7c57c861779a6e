#include "platform/audio/mixer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/audio/server_wait.h"
#include "platform/decode/sample_format.h"

namespace audio {
namespace {

// The device's buffer lasts at least as long as 2048 frames at 48 kHz, about 43 ms, at every
// rate: short enough for the music to start at once after the append, long enough that the audio
// thread rides out the moments when llvmpipe's threads or a build take every core (half of it
// underran there now and then), and half the wake-ups of SDL's PulseAudio stream. The margin is a
// time: 2048 frames at 192 kHz last 11 ms, and left gaps in the music on a busy machine.
constexpr std::uint64_t margin_frames_at_48khz = 2048;

// SDL's PulseAudio back end takes any count and asks the server for a target length of one
// buffer (minreq left to the server), so the count sets the stream's margin directly. The count
// is rounded up to a power of two: the time never falls below the 48 kHz margin (at most twice
// it), 44.1 and 48 kHz keep 2048 frames, and a back end that wants powers of two takes it as it
// is instead of putting a converting stream between it and the callback.
constexpr std::uint64_t device_buffer_frames(std::uint64_t sample_rate) {
    return std::bit_ceil((margin_frames_at_48khz * sample_rate + 47999) / 48000);
}
static_assert(device_buffer_frames(decode::max_sample_rate) <= UINT16_MAX,
              "SDL counts a buffer's frames in 16 bits");

// Where nothing reports the format, the request that SDL may change.
constexpr int unreported_channels = 2;
constexpr int unreported_sample_rate = 48000;

// Every mixer ever opened, one per reported format. Never destroyed: the audio threads use the
// mixers until the process ends, and a pointer held here keeps them reachable.
std::vector<Mixer*>* const opened_mixers = new std::vector<Mixer*>;

bool same_report(const std::optional<ReportedFormat>& a, const std::optional<ReportedFormat>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->channels == b->channels && a->sample_rate == b->sample_rate);
}

}  // namespace

Result<Mixer*> Mixer::for_default_device(const std::optional<ReportedFormat>& reported) {
    if (reported) {
        auto format = check_mix_format(reported->channels, reported->sample_rate);
        if (!format) return format.failure();
    }
    for (Mixer* mixer : *opened_mixers) {
        if (same_report(mixer->reported_, reported)) return mixer;
    }
    std::unique_ptr<Mixer> mixer(new Mixer(reported));
    auto opened = mixer->open_device();
    if (!opened) return opened.failure();
    opened_mixers->push_back(mixer.get());
    return mixer.release();
}

Result<Done> Mixer::open_device() {
    SDL_AudioSpec wanted{};
    wanted.freq = reported_ ? reported_->sample_rate : unreported_sample_rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(reported_ ? reported_->channels : unreported_channels);
    wanted.samples =
        static_cast<Uint16>(device_buffer_frames(static_cast<std::uint64_t>(wanted.freq)));
    wanted.callback = fill;
    wanted.userdata = this;
    // The sample type stays ours in every case: SDL converts float to the device's own type.
    const int allowed = reported_
                            ? 0
                            : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                                  SDL_AUDIO_ALLOW_SAMPLES_CHANGE;
    struct Opened {
        SDL_AudioDeviceID device = 0;
        SDL_AudioSpec obtained{};
        std::string error;
    };
    // Opening connects to the server anew and waits for the stream. A call left behind may
    // still open the device later, with this mixer, gone by then, as its callback's data; SDL
    // opens a device paused and never calls the callback of a paused one, and no one is left to
    // unpause it.
    const auto opened = wait_for_server([wanted, allowed] {
        Opened result;
        result.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &result.obtained, allowed);
        // SDL keeps its error text per thread.
        if (result.device == 0) result.error = SDL_GetError();
        return result;
    });
    if (!opened) return device_open_failure(server_did_not_answer);
    if (opened->device == 0) return device_open_failure(opened->error);
    device_ = opened->device;
    const SDL_AudioSpec& obtained = opened->obtained;

    auto format = check_mix_format(obtained.channels, obtained.freq);
    if (!format) {
        SDL_CloseAudioDevice(device_);
        return format.failure();
    }
    format_ = format.value();
    scratch_.resize(static_cast<std::size_t>(obtained.samples) * format_.channels);
    playing_.reserve(4);
    SDL_PauseAudioDevice(device_, 0);
    return Done{};
}

void Mixer::add(ConvertedMusic music, std::promise<void> ended) {
    std::lock_guard lock(list_lock_);
    incoming_.push_back(Source{std::move(music), std::move(ended)});
}

void SDLCALL Mixer::fill(void* mixer, Uint8* bytes, int length) {
    auto* self = static_cast<Mixer*>(mixer);
    const std::size_t samples = static_cast<std::size_t>(length) / sizeof(float);
    self->mix(reinterpret_cast<float*>(bytes), samples / self->format_.channels);
}

void Mixer::mix(float* out, std::size_t frames) {
    // The main thread holds the list only for one store; an entry missed now is taken next turn.
    if (std::unique_lock lock(list_lock_, std::try_to_lock); lock.owns_lock()) {
        for (auto& source : incoming_) playing_.push_back(std::move(source));
        incoming_.clear();
    }
    const std::size_t samples = frames * format_.channels;
    std::fill(out, out + samples, 0.0f);
    for (auto source = playing_.begin(); source != playing_.end();) {
        if (source->music.mix_into(out, frames, scratch_)) {
            ++source;
            continue;
        }
        // The music has ended: it is signalled, then dropped, with its decoder and open file.
        source->ended.set_value();
        source = playing_.erase(source);
    }
    for (std::size_t i = 0; i < samples; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace audio
