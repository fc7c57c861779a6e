// Audio output and mixing engine: the default output device, and a playback queue on it that
// plays each appended source once, converted to the device's channel count and sample rate.
// The engine's background thread starts at its first use and runs until the process ends; the
// music it was given keeps playing after the queue is released, until the process ends.
// Called from the main thread; the mixing runs on the audio thread. The calls into SDL that wait
// on the sound server run on a thread of their own and are waited for no longer than the
// server's answer bound (server_wait.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/decode/music_decoder.h"
#include "platform/result.h"

namespace audio {

class OutputDevice {
  public:
    // The sound server's default playback device, or none when the audio system cannot start,
    // has no output device, or its server does not answer within the bound.
    static std::optional<OutputDevice> default_device();

    OutputDevice(OutputDevice&&) noexcept;
    OutputDevice& operator=(OutputDevice&&) noexcept;
    ~OutputDevice();

    struct State;

  private:
    explicit OutputDevice(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    friend class PlaybackQueue;
};

class PlaybackQueue {
  public:
    // Opens the queue in the device's mix format: the sample rate and channel count that the
    // sound server reports for it. A server that does not answer within the bound fails it.
    static Result<PlaybackQueue> open(const OutputDevice& device);

    PlaybackQueue(PlaybackQueue&&) noexcept;
    PlaybackQueue& operator=(PlaybackQueue&&) noexcept;
    ~PlaybackQueue();

    std::uint16_t channels() const;
    std::uint32_t sample_rate() const;

    // Plays the music once, from the audio thread's next turn on. Returns at once; no failure.
    void append(decode::MusicDecoder music);

    struct State;

  private:
    explicit PlaybackQueue(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace audio
