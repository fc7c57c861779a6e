/*
 * Runs a pulseaudio of the test's own as a child process, with its home, config, runtime and state
 * directories all inside a scratch directory, a null sink at the requested rate, and a
 * native-protocol socket that takes anonymous clients. Every query goes through ask, which runs
 * pactl with client_environment so that it reaches only that socket; answers and sink_rate_now are
 * built on it. The constructor polls answers until the server replies, so a constructed object has
 * a server that has answered at least once. stop, freeze and thaw act on the child only by
 * signals.
 */
#include "tests/reliability/support/private_sound_server.h"

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace reliability {

using namespace std::chrono_literals;

PrivateSoundServer::PrivateSoundServer(int sink_rate) {
    const auto runtime = scratch_ / "runtime";
    const auto config = scratch_ / "home" / ".config";
    for (const auto& directory : {config / "pulse", runtime / "pulse", scratch_ / "state"}) {
        std::filesystem::create_directories(directory);
    }
    // PulseAudio refuses runtime directories that others may enter.
    ::chmod(runtime.c_str(), 0700);
    ::chmod((runtime / "pulse").c_str(), 0700);
    // An idle sink takes the server's default or alternate rate for the first stream that comes,
    // so a recorder at another rate would switch it; with both at the sink's own, it keeps it.
    const std::string rate = std::to_string(sink_rate);
    // pulseaudio reads this as pulse/daemon.conf under XDG_CONFIG_HOME, which the environment
    // below sets to config.
    test_support::write_file(
        config / "pulse" / "daemon.conf",
        "default-sample-rate = " + rate + "\nalternate-sample-rate = " + rate + "\n");

    test_support::ChildOptions options;
    options.program = test_support::find_program("pulseaudio");
    // The buffer and latency that each new stream gets are logged as information, which the
    // default level (notices) leaves out.
    options.arguments = {
        "--daemonize=no",
        "--exit-idle-time=-1",
        "--disallow-exit",
        "--system=no",
        "-n",
        "--log-level=info",
        "--log-target=file:" + (scratch_ / "daemon.log").string(),
        "--load=module-null-sink sink_name=" + std::string(sink) + " rate=" + rate + " channels=2",
        "--load=module-native-protocol-unix socket=" + socket_path().string() +
            " auth-anonymous=1"};
    options.working_directory = scratch_.path();
    options.stdout_file = scratch_ / "stdout";
    options.stderr_file = scratch_ / "stderr";
    // DISPLAY maps to nullopt so that the child starts without it; each other variable points
    // pulseaudio's lookups into the scratch directory.
    options.environment = {{"DISPLAY", std::nullopt},
                           {"HOME", (scratch_ / "home").string()},
                           {"XDG_RUNTIME_DIR", runtime.string()},
                           {"PULSE_RUNTIME_PATH", (runtime / "pulse").string()},
                           {"PULSE_STATE_PATH", (scratch_ / "state").string()},
                           {"XDG_CONFIG_HOME", config.string()}};
    server_ = std::make_unique<test_support::ChildProcess>(options);

    // Polls every 50 ms for up to 10 s, so about 200 pactl runs at most; a server that exits ends
    // the wait at once, and the exception carries its log and stderr.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!answers()) {
        if (!server_->running() || std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the private sound server does not answer: " +
                                     test_support::read_file(scratch_ / "daemon.log") +
                                     test_support::read_file(scratch_ / "stderr"));
        }
        std::this_thread::sleep_for(50ms);
    }
}

PrivateSoundServer::~PrivateSoundServer() = default;

// The client config named here is written by ask, which the constructor has already called through
// answers, so the file exists once the object is built.
std::vector<test_support::EnvironmentChange> PrivateSoundServer::client_environment() const {
    return {{"PULSE_SERVER", "unix:" + socket_path().string()},
            {"PULSE_COOKIE", (scratch_ / "cookie").string()},
            // With no server answering, the client library must not start one of its own.
            {"PULSE_CLIENTCONFIG", (scratch_ / "client.conf").string()}};
}

std::filesystem::path PrivateSoundServer::socket_path() const { return scratch_ / "native"; }

bool PrivateSoundServer::answers() { return ask({"info"}).has_value(); }

int PrivateSoundServer::sink_rate_now() {
    const std::optional<std::string> sinks = ask({"list", "sinks", "short"});
    if (!sinks) return 0;
    // One line a sink: index, name, driver, sample format ("s16le 2ch 48000Hz"), state.
    std::istringstream lines(*sinks);
    for (std::string line; std::getline(lines, line);) {
        // The tabs on both sides make the name match only as a whole field, not as part of a
        // longer sink name.
        if (line.find(std::string("\t") + sink + "\t") == std::string::npos) continue;
        const std::size_t hz = line.find("Hz");
        // The last space before "Hz" bounds the number: in "s16le 2ch 48000Hz" it comes just
        // before "48000", which the substring and atoi turn into 48000.
        const std::size_t digits = line.find_last_of(' ', hz);
        if (hz == std::string::npos || digits == std::string::npos) return 0;
        return std::atoi(line.substr(digits + 1, hz - digits - 1).c_str());
    }
    return 0;
}

std::string PrivateSoundServer::log() const {
    return test_support::read_file(scratch_ / "daemon.log");
}

// Each call overwrites client.conf, pactl.out and pactl.err, so only the latest request's output
// is kept; only a pactl whose 5 s wait reports status 0 gives output.
std::optional<std::string> PrivateSoundServer::ask(const std::vector<std::string>& request) {
    test_support::write_file(scratch_ / "client.conf", "autospawn = no\n");
    test_support::ChildOptions options;
    options.program = test_support::find_program("pactl");
    options.arguments = request;
    options.working_directory = scratch_.path();
    options.stdout_file = scratch_ / "pactl.out";
    options.stderr_file = scratch_ / "pactl.err";
    options.environment = client_environment();
    test_support::ChildProcess pactl(options);
    if (!pactl.wait(5s).is(0)) return std::nullopt;
    return test_support::read_file(scratch_ / "pactl.out");
}

test_support::ExitStatus PrivateSoundServer::stop(int signal_number) {
    server_->signal(signal_number);
    return server_->wait(10s);
}

// SIGSTOP cannot be caught, so the server halts at once; thaw's SIGCONT resumes it where it
// stopped.
void PrivateSoundServer::freeze() { server_->signal(SIGSTOP); }

void PrivateSoundServer::thaw() { server_->signal(SIGCONT); }

}  // namespace reliability
