#include "platform/audio/sound_server.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <cstdlib>
#include <memory>

namespace audio {
namespace {

using Clock = std::chrono::steady_clock;

struct FreeLoop {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct Disconnect {
    void operator()(pa_context* context) const {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
struct UnrefOperation {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};

struct Answer {
    bool given = false;
    bool has_device = false;
};

void take_server_info(pa_context*, const pa_server_info* info, void* answer_data) {
    auto* answer = static_cast<Answer*>(answer_data);
    answer->given = true;
    answer->has_device = info != nullptr && info->default_sink_name != nullptr &&
                         info->default_source_name != nullptr;
}

// One turn of the loop that waits for the server no later than the deadline: false when the loop
// fails or the deadline has passed. pa_mainloop_iterate would wait as long as libpulse does.
bool turn_before(pa_mainloop* loop, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    return pa_mainloop_prepare(loop, static_cast<int>(left)) >= 0 && pa_mainloop_poll(loop) >= 0 &&
           pa_mainloop_dispatch(loop) >= 0;
}

// libpulse writes its own complaints (a HOME that is not an absolute path, a missing cookie, a
// failed mmap or socket) on standard error, which must hold the failure report alone. Even its
// lowest level lets those through, and only its private library has a call for the log's target,
// so the target is named where libpulse looks for it: in the environment, which it reads once per
// process, at its first log line. SDL's connection goes through the same loaded library. The
// program's choice stands over the environment's, as SDL's driver hint does.
void keep_libpulse_log_off_standard_error() {
    [[maybe_unused]] static const int set = ::setenv("PULSE_LOG_SYSLOG", "1", 1);
}

}  // namespace

SoundServer ask_sound_server() {
    keep_libpulse_log_off_standard_error();
    const Clock::time_point deadline = Clock::now() + sound_server_answer_bound;
    std::unique_ptr<pa_mainloop, FreeLoop> loop(pa_mainloop_new());
    if (!loop) return SoundServer::absent;
    std::unique_ptr<pa_context, Disconnect> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "ondrel"));
    if (!context) return SoundServer::absent;
    // The same connection that SDL makes next: the configured server, started on demand where
    // the client configuration allows it.
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        return SoundServer::absent;
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state)) return SoundServer::absent;
        if (!turn_before(loop.get(), deadline)) return SoundServer::absent;
    }

    Answer answer;
    std::unique_ptr<pa_operation, UnrefOperation> asking(
        pa_context_get_server_info(context.get(), take_server_info, &answer));
    if (!asking) return SoundServer::absent;
    while (!answer.given && pa_operation_get_state(asking.get()) == PA_OPERATION_RUNNING) {
        if (!turn_before(loop.get(), deadline)) return SoundServer::absent;
    }
    return answer.has_device ? SoundServer::with_a_device : SoundServer::without_a_device;
}

}  // namespace audio
