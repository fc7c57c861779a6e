// Xlib's error handlers for the shell's connection to the X server. Xlib's own handlers print
// lines of their own and end the process with status 1 from inside the X call that met the
// error, while the audio and driver threads run. These note what happened instead, so that the
// shell can fail the step under way with a description of its own: a lost connection (the
// client killed by the server, the server ended), or a request that the server refused (a
// protocol error, such as one for a window that another program destroyed).
// The handlers run on whichever thread makes the X call that meets the error; only the main
// thread talks to the window system. Only the shell includes this file.
#pragma once

#include <string>

struct _XDisplay;

namespace shell {

// Puts the process's handlers in place (Xlib keeps one of each kind for the whole process):
// before SDL starts the window system, so that the handlers that SDL installs as it starts pass
// on to ours, and a connection lost from the moment it opens is ours to report.
void install_x_error_handlers();

// Gives a connection the exit handler that Xlib calls after the I/O error handler has returned:
// ours notes the loss and returns too, so that the X call under way returns to its caller.
void watch_connection(_XDisplay* display);

// Thrown out of the X call that meets a lost connection where OnConnectionLoss says so.
struct XConnectionLost {};

// What an X call on this thread does when it meets a lost connection, while an
// XConnectionLossScope lives; outside any, it returns to its caller.
enum class OnConnectionLoss {
    // Through the connection's exit handler, where watch_connection gave it ours: as a
    // destructor's calls must. The swap and the taking of events come back soon enough after a
    // loss for the shell to fail them.
    return_to_caller,
    // The call throws XConnectionLost. SDL and the driver go on with the work under way after a
    // loss, and making a window is many requests: Xlib then runs out of room for them and
    // crashes, SDL crashes on the answers that did not come, or waits for ever for the window's
    // map.
    leave_by_throwing,
};

class XConnectionLossScope {
  public:
    explicit XConnectionLossScope(OnConnectionLoss on_loss);
    ~XConnectionLossScope();  // brings back what was in force before
    XConnectionLossScope(const XConnectionLossScope&) = delete;
    XConnectionLossScope& operator=(const XConnectionLossScope&) = delete;

  private:
    OnConnectionLoss earlier_;
};

// Whether a connection to the X server broke. It stays true: a lost connection is never closed,
// since closing it would talk to it.
bool x_connection_lost();

// The first request that the X server refused since the refusals were last forgotten.
struct RefusedRequest {
    std::string error;  // Xlib's text, as "BadDrawable (invalid Pixmap or Window parameter)"
    int major_code = 0;
    int minor_code = 0;
    unsigned long resource = 0;  // the resource that the request named
};
bool x_request_refused();
RefusedRequest first_refused_request();

// For a window system started anew: the refusals of one that ended are no longer of interest.
void forget_refused_requests();

}  // namespace shell
