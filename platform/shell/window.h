// Window and OpenGL-context shell over SDL2 on X11: makes the window and its context from a
// window request, reports the framebuffer size, swaps buffers and hands over events without
// waiting. SDL delivers the window's events on the main thread, so no window thread of our own is
// needed; taking an event never waits and keeps the events' order. A lost connection to the X
// server, or a request of the window's that the server refused (the window destroyed by another
// program), fails the window's build, the swap or the event taking, through the shell's X error
// handlers, instead of Xlib's exit.
// Main thread only. Only the shell's files include SDL's video headers and Xlib's.
#pragma once

#include <optional>
#include <string>

#include "platform/result.h"
#include "platform/shell/window_event.h"
#include "platform/shell/window_request.h"

struct SDL_Window;

namespace shell {

class Window {
  public:
    // Makes the window (visible from now on) and its context, current on the calling thread,
    // with swap interval 1 where the GLX swap-control extensions are offered and the request
    // asks for vertical sync. Fails too when the connection to the X server is lost meanwhile.
    static Result<Window> open(WindowRequest request);

    Window(Window&& other) noexcept;
    Window& operator=(Window&& other) noexcept;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // The drawable's size in pixels now; 800 by 600 when it cannot be read.
    FramebufferSize framebuffer_size() const;

    // Makes the context current on the calling thread unless it already is.
    void make_current() const;

    // Fails only when the connection to the X server is lost or the server refused a request
    // (one for the window, when another program destroyed it).
    Result<Done> swap_buffers() const;

    // The oldest waiting event, or none; never waits. Fails only as the swap does.
    Result<std::optional<WindowEvent>> take_event() const;

    // Whether the connection to the X server broke (the window's client killed by the server, or
    // the server ended). From then on nothing may be asked of the window or its context, not
    // even their release, which the destructor then skips.
    bool connection_lost() const;

    // Whether the window's framebuffer was asked to be sRGB-capable.
    bool srgb_capable() const { return srgb_capable_; }

  private:
    // What the build was doing, for the failure when the connection is lost under it.
    struct BuildStep {
        const char* doing = "";
    };

    Window(SDL_Window* window, void* context, bool srgb_capable)
        : window_(window), context_(context), srgb_capable_(srgb_capable) {}
    static Result<Window> build(const WindowRequest& request, BuildStep& step);
    void release();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool srgb_capable_ = false;
};

}  // namespace shell
