// A recording of a sound server sink's monitor, made by parec while a test goes on with other
// checks, and how much of it sounds.
// Depends on the parec program and e2e_support. Test's main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scratch_directory.h"

namespace reliability {

inline constexpr int recording_rate = 48000;

class SinkRecording {
  public:
    // Starts recording the sink's monitor, in mono, from the server that the environment
    // names (by default, the tests' own); throws std::runtime_error when parec cannot start.
    explicit SinkRecording(const std::string& sink,
                           const std::vector<test_support::EnvironmentChange>& server = {});
    ~SinkRecording();
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;

    // Ends the recording and gives its samples, in [-1, 1]; parec's complaints, if any, in
    // errors.
    std::vector<float> stop(std::string& errors);

  private:
    test_support::ScratchDirectory scratch_{"sink-recording"};
    std::unique_ptr<test_support::ChildProcess> parec_;
};

// The recording's 10 ms blocks whose level is above the threshold, one after the other: what
// the streams played, without the silence around it.
std::vector<float> sounding_blocks(const std::vector<float>& samples, double threshold);

// A stretch of silence in the recording: where it starts, and how long it lasts, in seconds.
struct Silence {
    double at = 0;
    double seconds = 0;
};

// The silences inside the sound, from its first sample above the threshold to its last: every
// run of samples within the threshold of zero that lasts min_seconds or longer. A tone far louder
// than the threshold passes through it in a small part of a millisecond.
std::vector<Silence> silences_inside(const std::vector<float>& samples, double threshold,
                                     double min_seconds);

// How long the recording sounds, in seconds: the length of its sounding blocks. A sink's monitor
// gives little more than what the streams on it play, so a stream that stops playing adds next
// to nothing; silence is no measure of time there.
double seconds_of_sound(const std::vector<float>& samples, double threshold);

}  // namespace reliability
