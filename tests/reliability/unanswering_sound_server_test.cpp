// A sound server that takes the demo's connections and answers none of them, from the start or
// from a later connection on: the demo must give up by its own bound, well before libpulse's
// 30 s, and end after "- audio\n" with one failure report, status 101 and no window. Before the
// device is known that is the missing device; while the queue opens on it, the queue's failure.
// The servers are the test's own, so the shared one of the other tests stays.
#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/failure_report.h"
#include "tests/reliability/support/audio_stage_failure.h"
#include "tests/reliability/support/private_sound_server.h"
#include "tests/reliability/support/run_to_its_end.h"
#include "tests/support/case_name.h"
#include "tests/support/silent_sound_server.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

constexpr auto deadline = 60s;
// Far past the demo's own bound on a wait, far short of libpulse's 30 s.
constexpr auto bounded = 15s;

// What keeps one case's silence up until the demo has ended.
struct Silence {
    std::unique_ptr<PrivateSoundServer> real;  // none: only the silent socket
    bool frozen = false;
    std::unique_ptr<test_support::SilentSoundServer> silent;
    std::vector<test_support::EnvironmentChange> environment;
};

Silence a_socket_that_never_replies() {
    Silence silence;
    silence.silent = std::make_unique<test_support::SilentSoundServer>();
    silence.environment = {{"PULSE_SERVER", silence.silent->address()},
                           {"PULSE_CLIENTCONFIG", silence.silent->client_configuration()}};
    return silence;
}

Silence a_server_stopped_before_the_demo_starts() {
    Silence silence;
    silence.real = std::make_unique<PrivateSoundServer>();
    silence.environment = silence.real->client_environment();
    silence.real->freeze();
    silence.frozen = true;
    return silence;
}

// The demo connects three times: its own lookup, SDL's start (which lists the devices), and
// SDL's opening of the device; the relay answers the first ones and leaves the rest silent.
Silence a_server_that_answers_only(int connections) {
    Silence silence;
    silence.real = std::make_unique<PrivateSoundServer>();
    silence.silent =
        std::make_unique<test_support::SilentSoundServer>(silence.real->socket_path(), connections);
    silence.environment = {{"PULSE_SERVER", silence.silent->address()},
                           {"PULSE_CLIENTCONFIG", silence.silent->client_configuration()}};
    return silence;
}

const std::string queue_failure = std::string(e2e::failed_result_text) +
                                  ": audio output device did not open: the sound server did "
                                  "not answer in time";

struct SilenceCase {
    const char* name;
    Silence (*make)();
    std::string message;
};

void PrintTo(const SilenceCase& c, std::ostream* out) { *out << c.name; }

const SilenceCase silence_cases[] = {
    {"ASocketThatAcceptsAndNeverRepliesIsNoDevice", a_socket_that_never_replies,
     e2e::missing_value_text},
    {"AServerStoppedBeforeTheDemoStartsIsNoDevice", a_server_stopped_before_the_demo_starts,
     e2e::missing_value_text},
    {"AServerSilentAfterTheLookupLeavesSdlsStartWithoutADevice",
     [] { return a_server_that_answers_only(1); }, e2e::missing_value_text},
    {"AServerSilentWhenSdlOpensTheDeviceFailsTheQueue",
     [] { return a_server_that_answers_only(2); }, queue_failure},
};

class UnansweringSoundServer : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(UnansweringSoundServer, EndsAfterTheAudioLineWithOneReportSoonAndWithoutAWindow) {
    const SilenceCase& c = GetParam();
    Silence silence = c.make();
    EndedRun run =
        run_to_its_end({{"music.ogg", e2e::quiet_music()}}, deadline, silence.environment);
    if (silence.frozen) silence.real->thaw();

    if (silence.real) {
        EXPECT_TRUE(silence.real->answers()) << "the server was left stopped";
    }

    auto report = expect_audio_stage_failure(run, bounded);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->message, c.message);
}

INSTANTIATE_TEST_SUITE_P(Reliability, UnansweringSoundServer, ::testing::ValuesIn(silence_cases),
                         test_support::CaseName{});

}  // namespace
}  // namespace reliability
