#include "platform/shell/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/shell/x_error_handlers.h"

namespace shell {
namespace {

constexpr const char* no_sdl_text = "SDL gave no reason";

// SDL fails some steps without a text of its own; the description then says so in our words,
// with what is known of the cause.
Failure sdl_failure(const char* what, const std::string& without_sdl_text = no_sdl_text) {
    const char* text = SDL_GetError();
    return Failure{std::string(what) + ": " + (text[0] != '\0' ? text : without_sdl_text)};
}

// SDL 2.26 makes no window, and gives no text, where SDL_VIDEO_X11_WINDOW_VISUALID names a
// visual that the display does not have (a number that none has, or no number at all).
std::string window_failure_without_sdl_text() {
    const char* visual = SDL_GetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
    if (visual == nullptr || visual[0] == '\0') return no_sdl_text;
    return std::string(no_sdl_text) + "; SDL_VIDEO_X11_WINDOW_VISUALID names the X visual \"" +
           visual + "\", which the display may not have";
}

std::optional<SDL_SysWMinfo> x11_info_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return info;
}

Display* x_display_of(SDL_Window* window) {
    const auto info = x11_info_of(window);
    return info ? info->info.x11.display : nullptr;
}

unsigned long x_window_of(SDL_Window* window) {
    const auto info = x11_info_of(window);
    return info ? info->info.x11.window : 0;
}

std::string hexadecimal(unsigned long value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

Failure connection_lost_failure(const std::string& while_doing) {
    return Failure{"display connection lost: the connection to the X server broke while " +
                   while_doing};
}

Failure refused_request_failure(SDL_Window* window, const std::string& while_doing) {
    const RefusedRequest refusal = first_refused_request();
    const std::string request = refusal.error + " in request " +
                                std::to_string(refusal.major_code) + "." +
                                std::to_string(refusal.minor_code);
    if (refusal.resource != 0 && refusal.resource == x_window_of(window)) {
        return Failure{"window lost: the X server refused a request for the window while " +
                       while_doing + ": " + request +
                       "; another program may have destroyed the window"};
    }
    return Failure{"the X server refused a request while " + while_doing + ": " + request +
                   " on resource " + hexadecimal(refusal.resource)};
}

// What the X server did to the step under way, if anything: the connection broke, or the server
// refused a request (one for the window when it is gone, destroyed by another program).
std::optional<Failure> x_failure(SDL_Window* window, const std::string& while_doing) {
    if (x_connection_lost()) return connection_lost_failure(while_doing);
    if (x_request_refused()) return refused_request_failure(window, while_doing);
    return std::nullopt;
}

// A step that SDL reports failed may have failed for a loss that only the driver's own requests
// met; a round trip lets Xlib meet it too, which leaves the build as any loss does, before
// anything made is released over the dead connection.
Failure failed_step(SDL_Window* window, const char* what) {
    Failure failure = sdl_failure(what);
    if (Display* x_display = x_display_of(window)) XSync(x_display, False);
    return failure;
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
    // X11 and GLX only, whatever the environment names: the X error handlers and the swap-control
    // lookup are written for them. Without a display SDL would otherwise fall back to an
    // invisible offscreen window, after probing Wayland, whose library writes on standard error;
    // under EGL the GLX entry points that SDL hands out are stubs.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "0", SDL_HINT_OVERRIDE);
    // A window system that already runs has the handlers, under SDL's own.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        forget_refused_requests();
        install_x_error_handlers();
    }
    BuildStep step;
    try {
        XConnectionLossScope leave(OnConnectionLoss::leave_by_throwing);
        return build(request, step);
    } catch (const XConnectionLost&) {
        // Nothing is released: it would talk to the dead connection.
        return connection_lost_failure(step.doing);
    }
}

Result<Window> Window::build(const WindowRequest& request, BuildStep& step) {
    step.doing = "starting the window system";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return sdl_failure("the window system could not be started");
    }
    set_attributes(request);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    flags |= request.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (!request.decorated) flags |= SDL_WINDOW_BORDERLESS;
    // X11 has no default size for a new window: 800 by 600, placed by the system.
    step.doing = "making the window";
    SDL_Window* window = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 800, 600, flags);
    if (window == nullptr) {
        Failure failure =
            sdl_failure("making the window failed", window_failure_without_sdl_text());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return failure;
    }
    // Once the window is built, a loss lets the X call under way return to its caller.
    if (Display* x_display = x_display_of(window)) watch_connection(x_display);
    step.doing = "making the OpenGL context";
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        Failure failure = failed_step(window, "making the OpenGL context failed");
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return failure;
    }
    Window made(window, context, request.srgb_capable);
    step.doing = "making the OpenGL context current";
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        return failed_step(window, "making the OpenGL context current failed");
    }

    step.doing = "setting the swap interval";
    const char* extensions = glx_extensions(window);
    const bool offered = names_extension(extensions, "GLX_EXT_swap_control") ||
                         names_extension(extensions, "GLX_MESA_swap_control") ||
                         names_extension(extensions, "GLX_SGI_swap_control");
    if (offered) {
        if (SDL_GL_SetSwapInterval(request.vertical_sync ? 1 : 0) != 0) {
            return failed_step(window, "glXSwapIntervalEXT failed");
        }
    }
    // SDL waited for the server while it made the window and its context, so a request that the
    // server refused meanwhile has come back by now.
    if (x_request_refused()) return refused_request_failure(window, "making the window");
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
    // A release may be part of a failed build's, where a loss must not throw out of it.
    XConnectionLossScope in_release(OnConnectionLoss::return_to_caller);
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

bool Window::connection_lost() const { return x_connection_lost(); }

// Once the connection is lost, neither SDL nor the driver may be called on it again: Xlib then
// writes lines of its own, and the driver's next swap crashes. A refused request comes back
// after the call that made it, so it fails the step that meets it.
Result<Done> Window::swap_buffers() const {
    const char* presenting = "presenting the frame";
    if (auto failed = x_failure(window_, presenting)) return *failed;
    SDL_GL_SwapWindow(window_);
    if (auto failed = x_failure(window_, presenting)) return *failed;
    return Done{};
}

Result<std::optional<WindowEvent>> Window::take_event() const {
    const char* taking = "taking the window's events";
    if (auto failed = x_failure(window_, taking)) return *failed;
    SDL_Event event;
    const int polled = SDL_PollEvent(&event);
    if (auto failed = x_failure(window_, taking)) return *failed;
    if (polled == 0) return std::optional<WindowEvent>();
    return std::optional<WindowEvent>(window_event_of(event));
}

}  // namespace shell
