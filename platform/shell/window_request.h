// Window request: everything the shell is asked for when it makes the window and its OpenGL
// context. Each field carries the value that a new request starts with; the demo changes only
// vertical sync.
#pragma once

#include <string>

namespace shell {

struct WindowRequest {
    // Window.
    std::string title = "ondrel window";  // default: the shell's default title
    bool has_size = false;                // default: none, the system chooses (800 by 600 on X11)
    bool has_size_limits = false;         // default: none, resizing is unlimited
    bool fullscreen = false;              // default: a window on the desktop
    bool visible = true;                  // default: shown from the moment it is made
    bool transparent = false;             // default: no
    bool decorated = true;                // default: caption, border, close and size boxes
    bool multitouch = false;              // default: not requested
    bool has_parent = false;              // default: a top-level window

    // OpenGL context.
    bool shares_objects = false;  // default: shares nothing
    bool names_version = false;   // default: latest, whatever the driver gives
    bool names_profile = false;   // default: no core or compatibility profile named
    bool debug_context = false;   // default: no
    bool robust = false;          // default: no robust access, no reset notification
    bool vertical_sync = false;   // default: off

    // Pixel format.
    bool hardware_acceleration = true;  // default: required
    int colour_bits = 24;               // default: 24 (8 for each of red, green, blue)
    bool float_colour = false;          // default: no
    int alpha_bits = 8;                 // default: 8
    int depth_bits = 24;                // default: 24
    int stencil_bits = 8;               // default: 8
    bool double_buffered = true;        // default: not specified, which asks for double buffering
    int multisamples = 0;               // default: none
    bool stereo = false;                // default: no
    bool srgb_capable = false;          // default: no
    bool flush_on_release = true;       // default: flush when another context is made current
};

inline WindowRequest new_window_request() { return WindowRequest{}; }

inline void set_vertical_sync(WindowRequest& request, bool on) { request.vertical_sync = on; }

}  // namespace shell
