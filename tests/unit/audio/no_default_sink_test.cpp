// Starts a PulseAudio server of its own that has no sink at all, and points the engine at it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_engine.h"
#include "tests/support/scratch_directory.h"
#include "tests/unit/support/sound_fixtures.h"

namespace {

using namespace std::chrono_literals;

// Starts pulseaudio with -n and one --load, so only the native protocol module is loaded and no
// sink exists, on a socket in the test's scratch directory; TearDown stops it.
class SinklessServer : public testing::Test {
  protected:
    void SetUp() override {
        const std::string socket = (dir / "socket").string();
        std::filesystem::create_directories(dir / "runtime");
        std::vector<std::string> words = {
            "pulseaudio",
            "-n",
            "--daemonize=no",
            "--use-pid-file=no",
            "--exit-idle-time=-1",
            "--load=module-native-protocol-unix socket=" + socket + " auth-anonymous=1"};
        // The child gets only these variables: runtime, state and home all point into the scratch
        // directory, and PATH is passed on so execvpe can find pulseaudio.
        std::vector<std::string> env = {"PULSE_RUNTIME_PATH=" + (dir / "runtime").string(),
                                        "PULSE_STATE_PATH=" + (dir / "runtime").string(),
                                        "HOME=" + (dir / "runtime").string()};
        if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
        // The pointers point into words and env, which stay alive in the child until the exec.
        std::vector<char*> argv, envp;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        server = fork();
        ASSERT_GE(server, 0);
        if (server == 0) {
            // Ends with this process, even when a crash skips the tear-down.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The daemon's own warnings (running as root, for one) are not the program's.
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execvpe("pulseaudio", argv.data(), envp.data());
            // Reached only when exec fails; _exit leaves the child without running the test
            // framework's exit code.
            _exit(127);
        }
        // A child that failed to exec exits at once and is reaped here; server is set to -1 so
        // TearDown sends no signal to a reaped process.
        std::this_thread::sleep_for(50ms);
        if (waitpid(server, nullptr, WNOHANG) == server) {
            server = -1;
            FAIL() << "cannot start pulseaudio (is it installed?)";
        }

        // Waits up to 10 s, 20 ms at a time, for the daemon to create its socket file.
        for (auto until = std::chrono::steady_clock::now() + 10s;
             !std::filesystem::exists(socket) && std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(std::filesystem::exists(socket)) << "pulseaudio did not open its socket";
        // Overwrites any PULSE_SERVER the test run set, so the engine's client goes to this
        // server.
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    }

    void TearDown() override {
        // Signals and then reaps the daemon, so no zombie or stray server outlives the test.
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    test_support::ScratchDirectory dir{"audio"};
    pid_t server = -1;
};

// SDL by itself crashes here; the engine finds no device, silently.
TEST_F(SinklessServer, NoDefaultDeviceAndNothingOnStandardError) {
    // The capture spans only the device lookup, so whatever the client library or SDL prints there
    // is caught.
    sound_fixtures::StderrCapture capture;
    const bool found = audio::OutputDevice::default_device().has_value();
    const std::string written = capture.finish();
    EXPECT_FALSE(found);
    EXPECT_EQ(written, "");
}

}  // namespace
