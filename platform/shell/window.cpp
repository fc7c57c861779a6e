#include "platform/shell/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xext.h>

#include <atomic>
#include <cstring>
#include <string_view>
#include <utility>

namespace shell {
namespace {

Failure sdl_failure(const char* what) { return Failure{std::string(what) + ": " + SDL_GetError()}; }

// Every window talks through SDL's one connection to the X server, and Xlib's I/O error handler
// is the process's, so whether that connection is lost is one fact for the process. It stays
// true: a lost connection is never closed, since closing it would talk to it.
std::atomic<bool> x_connection_lost{false};

// Xlib's default handlers print their own line and exit with status 1, before the program could
// report. Ours let the Xlib call under way return, so that its caller learns of the loss here.
int ignore_io_error(Display*) { return 0; }
void note_connection_lost(Display*, void*) {
    x_connection_lost.store(true, std::memory_order_relaxed);
}

// The handlers that were in place before ours: SDL's for protocol errors, which ends in Xlib's,
// and Xlib's own for extensions.
XErrorHandler earlier_error_handler = nullptr;
XextErrorHandler earlier_extension_handler = nullptr;

// The call under way when the connection breaks goes on: the GLX dispatch library turns the
// requests that it could not make into protocol errors of its own making, which the earlier
// handler would print before ending the process with status 1, and the driver asks for the
// X extensions that it uses, which Xlib, without an answer, would print to be missing.
int ignore_errors_after_loss(Display* display, XErrorEvent* error) {
    if (x_connection_lost.load(std::memory_order_relaxed)) return 0;
    return earlier_error_handler != nullptr ? earlier_error_handler(display, error) : 0;
}
int ignore_missing_extensions_after_loss(Display* display, const char* name, const char* reason) {
    if (x_connection_lost.load(std::memory_order_relaxed)) return 0;
    return earlier_extension_handler != nullptr ? earlier_extension_handler(display, name, reason)
                                                : 0;
}

Failure connection_lost_failure(const char* while_doing) {
    return Failure{std::string("display connection lost: the connection to the X server broke "
                               "while ") +
                   while_doing};
}

Display* x_display_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

void install_loss_handlers(Display* display) {
    XSetIOErrorHandler(ignore_io_error);
    XSetIOErrorExitHandler(display, note_connection_lost, nullptr);
    // A second window must not make ours their own earlier handlers.
    const XErrorHandler earlier = XSetErrorHandler(ignore_errors_after_loss);
    if (earlier != ignore_errors_after_loss) earlier_error_handler = earlier;
    const XextErrorHandler earlier_extension =
        XSetExtensionErrorHandler(ignore_missing_extensions_after_loss);
    if (earlier_extension != ignore_missing_extensions_after_loss) {
        earlier_extension_handler = earlier_extension;
    }
}

WindowEvent window_event_of(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                return Resized{static_cast<std::uint32_t>(event.window.data1),
                               static_cast<std::uint32_t>(event.window.data2)};
            case SDL_WINDOWEVENT_CLOSE:
                return Closed{};
            default:
                return OtherEvent{};
        }
    }
    if (event.type == SDL_QUIT) return Closed{};
    return OtherEvent{};
}

bool names_extension(const char* list, std::string_view name) {
    if (list == nullptr) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        std::size_t end = rest.find(' ');
        if (rest.substr(0, end) == name) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

// The GLX extension list of the window's screen, read through the driver's own entry point so
// that only the OpenGL wrapper links the GL loader.
const char* glx_extensions(SDL_Window* window) {
    Display* display = x_display_of(window);
    if (display == nullptr) return nullptr;
    using Query = const char* (*)(Display*, int);
    auto query = reinterpret_cast<Query>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (query == nullptr) return nullptr;
    return query(display, DefaultScreen(display));
}

void set_attributes(const WindowRequest& request) {
    SDL_GL_ResetAttributes();
    const int colour = request.colour_bits / 3;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, colour);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, colour);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, colour);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, request.alpha_bits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, request.stencil_bits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, request.double_buffered ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, request.multisamples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, request.multisamples);
    SDL_GL_SetAttribute(SDL_GL_STEREO, request.stereo ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, request.srgb_capable ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, request.hardware_acceleration ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RELEASE_BEHAVIOR,
                        request.flush_on_release ? SDL_GL_CONTEXT_RELEASE_BEHAVIOR_FLUSH
                                                 : SDL_GL_CONTEXT_RELEASE_BEHAVIOR_NONE);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // No version, profile, debug or robustness attribute: SDL's reset state (2.1, no profile, no
    // flags) makes it create a plain context, which Mesa gives at its highest version.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
}

}  // namespace

Result<Window> Window::open(WindowRequest request) {
    // Ctrl+C and SIGTERM must end the program as a console user expects, not become events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // X11 only: without a display SDL would otherwise fall back to an invisible offscreen
    // window, after probing Wayland, whose library writes on standard error.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return sdl_failure("the window system could not be started");
    }
    set_attributes(request);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    flags |= request.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (!request.decorated) flags |= SDL_WINDOW_BORDERLESS;
    // X11 has no default size for a new window: 800 by 600, placed by the system.
    SDL_Window* window = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 800, 600, flags);
    if (window == nullptr) {
        Failure failure = sdl_failure("making the window failed");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return failure;
    }
    if (Display* x_display = x_display_of(window)) install_loss_handlers(x_display);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        Failure failure = sdl_failure("making the OpenGL context failed");
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return failure;
    }
    Window made(window, context, request.srgb_capable);
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        return sdl_failure("making the OpenGL context current failed");
    }

    const char* extensions = glx_extensions(window);
    const bool offered = names_extension(extensions, "GLX_EXT_swap_control") ||
                         names_extension(extensions, "GLX_MESA_swap_control") ||
                         names_extension(extensions, "GLX_SGI_swap_control");
    if (offered) {
        if (SDL_GL_SetSwapInterval(request.vertical_sync ? 1 : 0) != 0) {
            return sdl_failure("glXSwapIntervalEXT failed");
        }
    }
    return made;
}

Window::Window(Window&& other) noexcept
    : window_(std::exchange(other.window_, nullptr)),
      context_(std::exchange(other.context_, nullptr)),
      srgb_capable_(other.srgb_capable_) {}

Window& Window::operator=(Window&& other) noexcept {
    if (this != &other) {
        release();
        window_ = std::exchange(other.window_, nullptr);
        context_ = std::exchange(other.context_, nullptr);
        srgb_capable_ = other.srgb_capable_;
    }
    return *this;
}

Window::~Window() { release(); }

void Window::release() {
    if (window_ == nullptr) return;
    if (connection_lost()) {
        // The context, the window and the connection are the X server's to drop; asking it
        // would go through the dead connection.
        window_ = nullptr;
        context_ = nullptr;
        return;
    }
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    // Events still waiting for this window go with it, unread.
    SDL_DestroyWindow(window_);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    window_ = nullptr;
    context_ = nullptr;
}

FramebufferSize Window::framebuffer_size() const {
    int width = -1, height = -1;
    if (window_ != nullptr) SDL_GL_GetDrawableSize(window_, &width, &height);
    if (width < 0 || height < 0) return FramebufferSize{800, 600};
    return FramebufferSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

void Window::make_current() const {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

bool Window::connection_lost() const { return x_connection_lost.load(std::memory_order_relaxed); }

// Once the connection is lost, neither SDL nor the driver may be called on it again: Xlib then
// writes lines of its own, and the driver's next swap crashes.
Result<Done> Window::swap_buffers() const {
    if (connection_lost()) return connection_lost_failure("presenting the frame");
    SDL_GL_SwapWindow(window_);
    if (connection_lost()) return connection_lost_failure("presenting the frame");
    return Done{};
}

Result<std::optional<WindowEvent>> Window::take_event() const {
    const char* taking = "taking the window's events";
    if (connection_lost()) return connection_lost_failure(taking);
    SDL_Event event;
    const int polled = SDL_PollEvent(&event);
    if (connection_lost()) return connection_lost_failure(taking);
    if (polled == 0) return std::optional<WindowEvent>();
    return std::optional<WindowEvent>(window_event_of(event));
}

}  // namespace shell
