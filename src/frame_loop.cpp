#include "src/frame_loop.h"

#include <utility>

#include "platform/clock/wall_clock.h"
#include "src/effect_program.h"
#include "src/elapsed_time.h"
#include "src/failure_reports.h"
#include "src/held.h"

namespace host {

gl::UniformSet frame_uniforms(const gl::Texture2d& logo, float elapsed_seconds,
                              StoredResolution resolution) {
    return {
        {"tex", &logo},
        {"iGlobalTime", elapsed_seconds},
        {"iResolution", std::array<float, 2>{static_cast<float>(resolution.width),
                                             static_cast<float>(resolution.height)}},
    };
}

AfterEvents run_one_frame(FrameLoopObjects& objects, StoredResolution& resolution,
                          std::int64_t start_ms) {
    reload_effect(objects.display, objects.effect);
    Held frame(release_label::frame, objects.display.begin_frame());
    frame->clear_colour(0.0f, 0.0f, 0.0f, 1.0f);
    const std::int64_t now_ms = whole_milliseconds(wall_clock::now());
    const gl::UniformSet uniforms =
        frame_uniforms(objects.logo, global_time(start_ms, now_ms), resolution);
    if (auto drawn = frame->draw(objects.vertices, objects.indices, objects.effect, uniforms);
        !drawn) {
        report_step_failure(step_message::draw, drawn.failure());
    }
    // The finish takes the frame, whatever its outcome: the loop releases a frame itself only
    // where a failure leaves before the finish.
    if (auto finished = std::move(frame).hand_over().finish(); !finished) {
        report_step_failure(step_message::finish, finished.failure());
    }
    // Taking events has no step message of its own: it fails only when the display's connection
    // is lost, a required operation's failure.
    auto take_event = [&] {
        auto taken = objects.display.take_event();
        if (!taken) report_failed_result(taken.failure());
        return std::move(taken).value();
    };
    return take_window_events(take_event, resolution);
}

void run_frame_loop(FrameLoopObjects objects, StoredResolution resolution, std::int64_t start_ms) {
    while (run_one_frame(objects, resolution, start_ms) == AfterEvents::next_frame) {
    }
}

}  // namespace host
