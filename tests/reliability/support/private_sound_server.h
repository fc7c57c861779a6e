// A PulseAudio server of the test's own, with a stereo null sink of a given rate as its default
// sink, that the test can kill while the demo plays through it, or stop and continue. It runs as
// the test's child (not daemonized), with its runtime, state and home directories in a scratch
// directory, and without DISPLAY, so that it starts nothing through X11 that would outlive it.
// Depends on the pulseaudio and pactl programs and on the tests' child processes.
// Test's main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scratch_directory.h"

namespace reliability {

class PrivateSoundServer {
  public:
    // Starts the server and waits until it answers; throws std::runtime_error with its log
    // when it does not.
    explicit PrivateSoundServer(int sink_rate = 48000);
    ~PrivateSoundServer();  // kills a server that still runs
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // What a client needs in its environment to reach this server and no other.
    std::vector<test_support::EnvironmentChange> client_environment() const;
    // The socket on which it listens.
    std::filesystem::path socket_path() const;
    // Its null sink's name.
    static constexpr const char* sink = "reliability_sink";

    bool answers();
    // The rate at which its sink runs now, as the server reports it; 0 when it does not answer.
    int sink_rate_now();
    // What it has logged so far, down to its notes on each stream's buffer.
    std::string log() const;
    // Sends the signal and waits until the server has ended.
    test_support::ExitStatus stop(int signal_number);
    // Stops the server's process (SIGSTOP): it still takes connections, and answers none of
    // them until it is continued (SIGCONT).
    void freeze();
    void thaw();

  private:
    // pactl's output for the request, or none when it fails or the server does not answer.
    std::optional<std::string> ask(const std::vector<std::string>& request);

    test_support::ScratchDirectory scratch_{"sound-server"};
    std::unique_ptr<test_support::ChildProcess> server_;
};

}  // namespace reliability
