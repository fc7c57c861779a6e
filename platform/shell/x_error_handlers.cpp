#include "platform/shell/x_error_handlers.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xext.h>

#include <atomic>
#include <utility>

namespace shell {
namespace {

// Every window talks through SDL's connection to the X server, and Xlib's I/O error handler is
// the process's, so whether the connection is lost is one fact for the process.
std::atomic<bool> connection_lost{false};
thread_local OnConnectionLoss on_loss = OnConnectionLoss::return_to_caller;

void note_connection_lost(Display*, void*) {
    connection_lost.store(true, std::memory_order_relaxed);
}

// Xlib calls this first, then the connection's exit handler, which Xlib's default makes exit,
// and that one is the connection's own: SDL's connection has none of ours until the window
// exists, so the build leaves from here. The exception passes through the C frames of Xlib, SDL
// and the driver (built with unwind tables, as the system's libraries are), and what they hold
// is never needed again: after a loss nothing more is asked of them or of the connection.
int leave_or_note_io_error(Display* display) {
    note_connection_lost(display, nullptr);
    if (on_loss == OnConnectionLoss::leave_by_throwing) throw XConnectionLost{};
    return 0;
}

// Written once, by the handler that sets the flag after it.
RefusedRequest first_refusal;
std::atomic<bool> refused{false};

// Xlib's default handler, which SDL's own passes on to, prints the error and exits. Only the
// first refusal is kept: the ones after it follow from it, as do those that SDL's release of a
// window that is gone brings (SDL's handlers that catch errors of their own for a while stand
// in front of this one and keep doing so).
int note_refused_request(Display* display, XErrorEvent* error) {
    // After a loss the GLX dispatch library turns the requests that it could not make into
    // protocol errors of its own making; the loss is what the shell reports.
    if (connection_lost.load(std::memory_order_relaxed)) return 0;
    if (refused.load(std::memory_order_acquire)) return 0;
    char text[160] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    first_refusal = RefusedRequest{text, error->request_code, error->minor_code, error->resourceid};
    refused.store(true, std::memory_order_release);
    return 0;
}

// Xlib's own extension handler only prints that an extension is missing; after a loss the driver
// still asks for the X extensions that it uses, which Xlib, without an answer, would print to be
// missing.
XextErrorHandler earlier_extension_handler = nullptr;
int ignore_missing_extensions_after_loss(Display* display, const char* name, const char* reason) {
    if (connection_lost.load(std::memory_order_relaxed)) return 0;
    return earlier_extension_handler != nullptr ? earlier_extension_handler(display, name, reason)
                                                : 0;
}

}  // namespace

void install_x_error_handlers() {
    XSetIOErrorHandler(leave_or_note_io_error);
    XSetErrorHandler(note_refused_request);
    // A second install must not make ours its own earlier handler.
    const XextErrorHandler earlier =
        XSetExtensionErrorHandler(ignore_missing_extensions_after_loss);
    if (earlier != ignore_missing_extensions_after_loss) earlier_extension_handler = earlier;
}

void watch_connection(Display* display) {
    XSetIOErrorExitHandler(display, note_connection_lost, nullptr);
}

XConnectionLossScope::XConnectionLossScope(OnConnectionLoss on_loss_now)
    : earlier_(std::exchange(on_loss, on_loss_now)) {}
XConnectionLossScope::~XConnectionLossScope() { on_loss = earlier_; }

bool x_connection_lost() { return connection_lost.load(std::memory_order_relaxed); }

bool x_request_refused() { return refused.load(std::memory_order_acquire); }

RefusedRequest first_refused_request() {
    return x_request_refused() ? first_refusal : RefusedRequest{};
}

void forget_refused_requests() { refused.store(false, std::memory_order_release); }

}  // namespace shell
