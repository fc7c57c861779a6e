// SDL's audio calls that wait on the sound server, each waited for no longer than the sound
// server's answer bound. SDL's PulseAudio back end waits for every reply of the server on the
// calling thread, inside SDL's own locks, with no bound but libpulse's 30 s, and offers no way to
// cut that wait short; so the call runs on a thread of its own, and when the bound passes first
// it is left behind: the thread is detached, ends on its own or never, and what it yields is
// dropped. The program ends soon after a call is left behind (its device is missing, or its
// queue did not open): a thread blocked in poll does not hold the process's exit back, and the
// leak check at exit finds what the call holds on its stack.
// Depends on SDL's threads and on sound_server.h for the bound. Called from the main thread; each
// call runs on a thread of its own.
#pragma once

#include <SDL_thread.h>

#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/audio/sound_server.h"

namespace audio {

namespace server_wait_detail {
// Whether a call has been left behind. The call may still be inside SDL's audio, which must not
// be entered again after that. Main thread only.
inline bool call_left_behind = false;
}  // namespace server_wait_detail

// What the call yields, or none when it has not returned within the bound, or an earlier call
// was left behind. The call must own everything it uses: it may outlive the caller's frame.
template <class Call>
std::optional<std::invoke_result_t<Call>> wait_for_server(Call call) {
    using Answer = std::invoke_result_t<Call>;
    if (server_wait_detail::call_left_behind) return std::nullopt;
    // Shared, so that the task is still here when no thread can be made for it.
    auto task = std::make_shared<std::packaged_task<Answer()>>(std::move(call));
    std::future<Answer> answer = task->get_future();
    try {
        std::thread([task] {
            (*task)();
            // SDL frees the per-thread storage (its error text) only of threads it made itself.
            SDL_TLSCleanup();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the call waits here, as it would without the bound.
        (*task)();
        return answer.get();
    }
    if (answer.wait_for(sound_server_answer_bound) != std::future_status::ready) {
        server_wait_detail::call_left_behind = true;
        return std::nullopt;
    }
    return answer.get();
}

}  // namespace audio
