/*
 * Runs a UNIX stream socket on a thread of its own: the first answered_connections_ connections it
 * accepts are relayed byte for byte to the socket at relayed_to_, and every later one is accepted
 * and held open, never read, until destruction. The constructor writes the client configuration,
 * binds and listens, makes a wake pipe and only then starts serve(). The destructor writes one
 * byte to that pipe, which ends serve()'s poll loop, joins the thread and only after that closes
 * the descriptors the thread used. serve() alone owns the relayed and silent descriptors and
 * closes them as it returns.
 */
#include "tests/support/silent_sound_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace test_support {
namespace {

// The size check leaves room for the terminating NUL, which the copy below includes: a path as
// long as sun_path itself is refused.
sockaddr_un unix_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof(address.sun_path)) {
        throw std::runtime_error("socket path too long: " + text);
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// Gives -1 instead of throwing when the socket or the connect fails, closing any socket it made;
// serve() then drops the accepted client.
int connect_to(const std::filesystem::path& path) {
    const sockaddr_un address = unix_address(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Moves what one end has sent on to the other; false once either end has closed.
bool pass_on(int from, int to) {
    // One read per call: a larger backlog is moved over several rounds, since poll keeps reporting
    // the descriptor readable.
    char bytes[65536];
    const ssize_t got = ::read(from, bytes, sizeof(bytes));
    // An interrupted or empty read keeps the relay, to be tried again on the next poll.
    if (got < 0) return errno == EINTR || errno == EAGAIN;
    if (got == 0) return false;
    // send may take fewer bytes than it is given, so the loop goes on until all that was read has
    // gone; MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE for the whole test
    // process.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t n = ::send(to, bytes + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

// Both ends of one relayed connection, closed together once either end closes.
struct Relay {
    int client;
    int server;
};

}  // namespace

// The default constructor passes an empty path and 0, so every connection goes silent and
// connect_to is never called.
SilentSoundServer::SilentSoundServer(const std::filesystem::path& relayed_to,
                                     int answered_connections)
    : relayed_to_(relayed_to), answered_connections_(answered_connections) {
    std::ofstream(client_configuration()) << "autospawn = no\nenable-shm = no\n";
    const sockaddr_un address = unix_address(scratch_ / "socket");
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int wake[2];
    // errno is read into reason before close, which could otherwise change it; the thread is not
    // started yet, so nothing needs joining.
    if (listening_ < 0 ||
        ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) < 0 ||
        ::listen(listening_, 16) < 0 || ::pipe2(wake, O_CLOEXEC) < 0) {
        const std::string reason = std::strerror(errno);
        if (listening_ >= 0) ::close(listening_);
        throw std::runtime_error("cannot make the silent sound server's socket: " + reason);
    }
    wake_read_ = wake[0];
    wake_write_ = wake[1];
    serving_ = std::thread([this] { serve(); });
}

// serve() stops on any event on the pipe's read end; the write is retried only when a signal
// interrupts it.
SilentSoundServer::~SilentSoundServer() {
    const char stop = 0;
    while (::write(wake_write_, &stop, 1) < 0 && errno == EINTR) {
    }
    // Joined before any close, so the thread never polls a descriptor that is closed or already
    // reused.
    serving_.join();
    ::close(wake_read_);
    ::close(wake_write_);
    ::close(listening_);
}

std::string SilentSoundServer::address() const { return "unix:" + (scratch_ / "socket").string(); }

std::filesystem::path SilentSoundServer::client_configuration() const {
    return scratch_ / "client.conf";
}

void SilentSoundServer::serve() {
    std::vector<Relay> relays;
    std::vector<int> silent;
    int accepted = 0;
    for (;;) {
        // Layout of watched: 0 is the wake pipe, 1 the listening socket, then 2 + 2i and 3 + 2i
        // are relay i's client and server; relay 1's server sits at 5.
        std::vector<pollfd> watched = {{wake_read_, POLLIN, 0}, {listening_, POLLIN, 0}};
        for (const Relay& relay : relays) {
            watched.push_back({relay.client, POLLIN, 0});
            watched.push_back({relay.server, POLLIN, 0});
        }
        // No timeout; an interrupted poll is retried, and any other error leaves the loop and
        // closes everything.
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Checked before any relay or accept, so a stop request wins over pending data.
        if (watched[0].revents != 0) break;

        std::vector<Relay> open;
        for (std::size_t i = 0; i < relays.size(); ++i) {
            const Relay relay = relays[i];
            bool still_open = true;
            // Any event, a hang-up or error included, leads to a read, which then gives 0 or an
            // error and ends the relay; a relay whose client end has ended is not read on the
            // server side.
            if (watched[2 + 2 * i].revents != 0) still_open = pass_on(relay.client, relay.server);
            if (still_open && watched[3 + 2 * i].revents != 0) {
                still_open = pass_on(relay.server, relay.client);
            }
            if (still_open) {
                open.push_back(relay);
            } else {
                ::close(relay.client);
                ::close(relay.server);
            }
        }
        // Only the survivors are kept, so the next round's indices match the relays again.
        relays = std::move(open);

        if ((watched[1].revents & POLLIN) == 0) continue;
        const int client = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // accepted counts every accepted connection, failed relays included; compared before it is
        // raised, so with answered_connections_ at 2 the first two are relayed and the third goes
        // silent.
        if (accepted++ >= answered_connections_) {
            silent.push_back(client);
            continue;
        }
        const int server = connect_to(relayed_to_);
        if (server < 0) {
            ::close(client);
            continue;
        }
        relays.push_back({client, server});
    }
    for (const Relay& relay : relays) {
        ::close(relay.client);
        ::close(relay.server);
    }
    for (int client : silent) ::close(client);
}

}  // namespace test_support
