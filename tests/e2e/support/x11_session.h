// An X11 client for the end-to-end tests: it watches which top-level windows get mapped, finds
// a program's window by its title and process id, reads its pixels back, resizes it, closes it
// the way a window manager does, with a WM_DELETE_WINDOW client message, has the X server
// kill the program's connection, as xkill does, and destroys the window, as another client may.
// It can also hold every top-level window's map back, as a window manager may.
// Depends on Xlib (DISPLAY from the environment, or a display named by the test). Used from the
// test's main thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/support/picture.h"

struct _XDisplay;

namespace e2e {

using WindowId = unsigned long;

struct MappedWindow {
    WindowId id = 0;
    std::optional<pid_t> pid;  // none when the window was gone before it could be asked
    std::string title;
};

class X11Session {
  public:
    // Opens the named display, or the one DISPLAY names, and starts watching maps; throws
    // std::runtime_error when no display answers.
    explicit X11Session(const std::string& display_name = "");
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    // Takes the events that arrived since the last call and notes the windows made and mapped.
    void poll();
    // Waits until an event arrives or the timeout passes, then polls.
    void wait_and_poll(std::chrono::milliseconds timeout);

    // Every top-level window made since the session began, as far as poll() has seen.
    const std::vector<WindowId>& created_windows() const { return created_; }
    // From now on, a client's request to map a top-level window comes to this session, in the
    // window manager's place, and the window stays unmapped: a client that waits for its map
    // waits on. Only one client of a server can do so; false when another already does.
    bool hold_maps();
    // Every top-level window whose map was held back, as far as poll() has seen.
    const std::vector<WindowId>& held_maps() const { return held_maps_; }
    // Every top-level window mapped since the session began, as far as poll() has seen.
    const std::vector<MappedWindow>& mapped_windows() const { return mapped_; }

    // A viewable window of the process with this title, searching the whole window tree.
    std::optional<WindowId> find_viewable_window(const std::string& title, pid_t pid);

    std::string title_of(WindowId window);
    std::optional<pid_t> pid_of(WindowId window);
    bool viewable(WindowId window);

    // The window's inside size in pixels, or none when it is gone.
    std::optional<std::pair<int, int>> size_of(WindowId window);

    // The window's pixels as the X server holds them, or none when it cannot be read
    // (gone, unmapped).
    std::optional<Picture> read_pixels(WindowId window);

    void resize(WindowId window, int width, int height);
    void request_close(WindowId window);
    // The X server closes the connection of the client that made the window.
    void kill_client(WindowId window);
    // The window goes, as any client may make it go, without its maker's asking.
    void destroy_window(WindowId window);

  private:
    void search(WindowId parent, const std::string& title, pid_t pid,
                std::optional<WindowId>& found);

    _XDisplay* display_ = nullptr;
    std::vector<WindowId> created_;
    std::vector<WindowId> held_maps_;
    std::vector<MappedWindow> mapped_;
};

}  // namespace e2e
