// The frame loop: reload, begin, clear, clock, uniforms, draw, finish, events, until the window
// is closed. Paced only by the buffer swap's wait for vertical sync.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "platform/gl/buffers.h"
#include "platform/gl/display.h"
#include "platform/gl/frame.h"
#include "platform/gl/program.h"
#include "platform/gl/texture.h"
#include "platform/shell/window_event.h"

namespace host {

using StoredResolution = shell::FramebufferSize;

enum class AfterEvents { next_frame, closed };

// Takes waiting events, oldest first, until none waits or the close is taken; events behind
// the close are left untaken. A resize stores its size; every other event is dropped.
template <class TakeEvent>
AfterEvents take_window_events(TakeEvent&& take_event, StoredResolution& resolution) {
    for (;;) {
        std::optional<shell::WindowEvent> event = take_event();
        if (!event) return AfterEvents::next_frame;
        if (const auto* resized = std::get_if<shell::Resized>(&*event)) {
            resolution = StoredResolution{resized->width, resized->height};
        } else if (std::holds_alternative<shell::Closed>(*event)) {
            return AfterEvents::closed;
        }
    }
}

struct FrameLoopObjects {
    gl::Display& display;
    const gl::Texture2d& logo;
    const gl::VertexBuffer& vertices;
    const gl::IndexBuffer& indices;
    gl::Program& effect;
};

// The uniform set of every draw: the logo, the elapsed seconds and the stored resolution.
gl::UniformSet frame_uniforms(const gl::Texture2d& logo, float elapsed_seconds,
                              StoredResolution resolution);

// One frame; yields whether the window was closed during its events.
AfterEvents run_one_frame(FrameLoopObjects& objects, StoredResolution& resolution,
                          std::int64_t start_ms);

// Returns only when the window's close is taken.
void run_frame_loop(FrameLoopObjects objects, StoredResolution resolution, std::int64_t start_ms);

}  // namespace host
