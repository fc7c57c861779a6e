// A sound server that takes connections and never answers them: a UNIX socket of the test's own
// whose connections are accepted, held open and left unread, as a server that hangs leaves them.
// Given the socket of a real server, it first relays a number of connections to that server byte
// for byte, so that a client's first questions are answered and a later connection meets the
// silence. A relay of bytes loses the descriptors with which a server shares memory with its
// client, so the client configuration that it gives turns that sharing off.
// Depends on POSIX sockets. Accepts and relays on a thread of its own; the rest is the test's main
// thread.
#pragma once

#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/scratch_directory.h"

namespace test_support {

class SilentSoundServer {
  public:
    // Throws std::runtime_error when the socket cannot be made.
    SilentSoundServer() : SilentSoundServer({}, 0) {}
    // The first answered_connections connections are relayed to the server listening on
    // relayed_to; every later one is left silent.
    SilentSoundServer(const std::filesystem::path& relayed_to, int answered_connections);
    ~SilentSoundServer();
    SilentSoundServer(const SilentSoundServer&) = delete;
    SilentSoundServer& operator=(const SilentSoundServer&) = delete;

    // What PULSE_SERVER names for a client of this server.
    std::string address() const;
    // What PULSE_CLIENTCONFIG names for a client of this server: it starts no server of its own
    // when none answers, and shares no memory with the server.
    std::filesystem::path client_configuration() const;

  private:
    void serve();

    ScratchDirectory scratch_{"silent-sound-server"};
    std::filesystem::path relayed_to_;
    int answered_connections_ = 0;
    int listening_ = -1;
    int wake_read_ = -1;
    int wake_write_ = -1;
    std::thread serving_;
};

}  // namespace test_support
