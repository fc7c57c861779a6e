// Runs against a socket of the test's own that takes connections and never answers them, as a
// sound server does that hangs or was stopped: the lookup must give up by its own bound, long
// before libpulse gives up by itself (30 s).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>

#include "platform/audio/sound_server.h"
#include "tests/support/silent_sound_server.h"

namespace {

using namespace std::chrono_literals;

// Past the lookup's bound by far, and far short of libpulse's own 30 s.
constexpr auto gives_up_within = 15s;

TEST(UnansweringSoundServer, TheLookupGivesUpByItsOwnBoundAndFindsNoServer) {
    test_support::SilentSoundServer server;
    setenv("PULSE_SERVER", server.address().c_str(), 1);
    setenv("PULSE_CLIENTCONFIG", server.client_configuration().c_str(), 1);

    const auto start = std::chrono::steady_clock::now();
    const audio::SoundServer answer = audio::ask_sound_server();
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(answer, audio::SoundServer::absent);
    EXPECT_LT(took, gives_up_within)
        << "the lookup took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
        << " ms";
}

}  // namespace
