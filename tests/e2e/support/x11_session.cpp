/*
 * Wraps one Xlib connection. The constructor installs a handler that ignores every X error and
 * selects substructure events on the root, so poll() can drain window creations, held map requests
 * and maps into lists that only grow. Queries ask the server directly; find_viewable_window and
 * read_pixels build on them, and the actions sync after their request so it has reached the server
 * when they return.
 */
#include "tests/e2e/support/x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <stdexcept>

namespace e2e {
namespace {

// The demo's window can vanish between any two requests; such errors are expected and must not
// end the test process, as Xlib's default handler would.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// False makes the server create the atom if no client has named it yet.
Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// Counts trailing zero bits; a zero mask gives 0 rather than looping.
int lowest_bit(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// With a 5-bit red mask 0xF800, the shift is 11 and max is 31, so a field of 16 becomes 16 * 255 /
// 31 = 131.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    unsigned long value = (pixel & mask) >> lowest_bit(mask);
    unsigned long max = mask >> lowest_bit(mask);
    return static_cast<uint8_t>(max == 0 ? 0 : value * 255 / max);
}

}  // namespace

X11Session::X11Session(const std::string& display_name) {
    // Installed before opening so the first requests are covered; Xlib's handler is process-wide.
    XSetErrorHandler(ignore_x_error);
    display_ = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (display_ == nullptr && !display_name.empty()) {
        throw std::runtime_error("the X display " + display_name + " does not answer");
    }
    if (display_ == nullptr) {
        throw std::runtime_error(
            "no X display answers (DISPLAY unset or wrong); run the tests under "
            "scripts/with-test-services.sh");
    }
    // Root substructure events report the top-level windows as they are made and mapped.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // Makes the selection take effect before the constructor returns.
    XSync(display_, False);
}

X11Session::~X11Session() { XCloseDisplay(display_); }

void X11Session::poll() {
    // XPending never blocks. On MapNotify the pid and title are asked at once; a window already
    // gone gives no pid and an empty title.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == CreateNotify) created_.push_back(event.xcreatewindow.window);
        if (event.type == MapRequest) held_maps_.push_back(event.xmaprequest.window);
        if (event.type == MapNotify) {
            WindowId id = event.xmap.window;
            mapped_.push_back(MappedWindow{id, pid_of(id), title_of(id)});
        }
    }
}

void X11Session::wait_and_poll(std::chrono::milliseconds timeout) {
    // Block only on an empty queue: events Xlib has already read would not wake ::poll on the
    // socket.
    if (XPending(display_) == 0) {
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(timeout.count()));
    }
    poll();
}

bool X11Session::hold_maps() {
    // The server refuses a second client the redirection with BadAccess, which the session's
    // handler ignores, so the refusal shows in whether the mask took.
    XSelectInput(display_, DefaultRootWindow(display_),
                 SubstructureNotifyMask | SubstructureRedirectMask);
    // Lets any BadAccess come back before the mask is read from the attributes.
    XSync(display_, False);
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, DefaultRootWindow(display_), &attributes) != 0 &&
           (attributes.your_event_mask & SubstructureRedirectMask) != 0;
}

std::string X11Session::title_of(WindowId window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // Reads _NET_WM_NAME as UTF8_STRING, up to 1024 32-bit units; when that yields nothing, the
    // WM_NAME from XFetchName is used.
    if (XGetWindowProperty(display_, window, atom(display_, "_NET_WM_NAME"), 0, 1024, False,
                           atom(display_, "UTF8_STRING"), &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 8) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    // Freed whenever Xlib allocated it, even if the format check failed.
    if (data != nullptr) XFree(data);
    if (!title.empty()) return title;
    char* name = nullptr;
    if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

std::optional<pid_t> X11Session::pid_of(WindowId window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<pid_t> pid;
    if (XGetWindowProperty(display_, window, atom(display_, "_NET_WM_PID"), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1) {
        // Xlib returns 32-bit format properties as an array of C long.
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return pid;
}

bool X11Session::viewable(WindowId window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// Depth first from parent; a match ends the search and its own children are not visited. A failed
// XQueryTree, as for a vanished window, skips that subtree.
void X11Session::search(WindowId parent, const std::string& title, pid_t pid,
                        std::optional<WindowId>& found) {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, parent, &root, &up, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (title_of(children[i]) == title && pid_of(children[i]) == pid && viewable(children[i])) {
            found = children[i];
        } else {
            search(children[i], title, pid, found);
        }
    }
    if (children != nullptr) XFree(children);
}

std::optional<WindowId> X11Session::find_viewable_window(const std::string& title, pid_t pid) {
    std::optional<WindowId> found;
    search(DefaultRootWindow(display_), title, pid, found);
    return found;
}

std::optional<std::pair<int, int>> X11Session::size_of(WindowId window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return std::nullopt;
    return std::pair{attributes.width, attributes.height};
}

std::optional<Picture> X11Session::read_pixels(WindowId window) {
    auto size = size_of(window);
    // XGetImage fails on a window that is not viewable.
    if (!size || !viewable(window)) return std::nullopt;
    XImage* image =
        XGetImage(display_, window, 0, 0, size->first, size->second, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    Picture picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.pixels.reserve(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            // Each field is rescaled through the image's own masks to 8 bits.
            picture.pixels.push_back(Rgb{channel(pixel, image->red_mask),
                                         channel(pixel, image->green_mask),
                                         channel(pixel, image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return picture;
}

void X11Session::resize(WindowId window, int width, int height) {
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Waits until the server has handled the resize; errors for a vanished window are ignored by
    // the handler.
    XSync(display_, False);
}

void X11Session::request_close(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display_, "WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom(display_, "WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask, XSendEvent delivers to the client that created the window, which is
    // where a window manager's close request goes.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

void X11Session::kill_client(WindowId window) {
    // The server closes the connection of the client owning this window.
    XKillClient(display_, window);
    XSync(display_, False);
}

void X11Session::destroy_window(WindowId window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

}  // namespace e2e
