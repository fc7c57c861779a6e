#include "platform/gl/display.h"

#include <epoxy/gl.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "platform/files/console.h"
#include "platform/gl/frame.h"

namespace gl {
namespace {

// libepoxy aborts the process on a version string that it cannot read (an indirect GLX context
// gives an empty one), so the string is first read here as libepoxy reads it: from its first
// digit, a major and a minor number.
std::optional<Failure> unreadable_version() {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (text == nullptr) return Failure{"the OpenGL context gives no version string"};
    if (*text == '\0') return Failure{"the OpenGL context's version string is empty"};
    const char* number = text;
    while (*number != '\0' && std::isdigit(static_cast<unsigned char>(*number)) == 0) ++number;
    int major = 0, minor = 0;
    if (std::sscanf(number, "%i.%i", &major, &minor) == 2) return std::nullopt;
    return Failure{"the OpenGL context's version string \"" + std::string(text) +
                   "\" holds no version number"};
}

ContextVersion read_version() {
    GLint major = 0, minor = 0;
    if (epoxy_gl_version() >= 30) {
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
    } else {
        major = epoxy_gl_version() / 10;
        minor = epoxy_gl_version() % 10;
    }
    return ContextVersion{major, minor};
}

std::set<std::string> read_extensions(ContextVersion version) {
    std::set<std::string> extensions;
    if (version.at_least(3, 0)) {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const auto* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            if (name != nullptr) extensions.emplace(reinterpret_cast<const char*>(name));
        }
        return extensions;
    }
    const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::string all = list != nullptr ? list : "";
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(' ', start);
        if (end == std::string::npos) end = all.size();
        if (end > start) extensions.emplace(all.substr(start, end - start));
        start = end + 1;
    }
    return extensions;
}

}  // namespace

Result<Display> Display::build(shell::WindowRequest request, DebugOutput debug_output) {
    auto opened = shell::Window::open(std::move(request));
    if (!opened) return opened.failure();
    shell::Window window = std::move(opened).value();
    window.make_current();

    if (auto unreadable = unreadable_version()) return *unreadable;
    const ContextVersion version = read_version();
    std::set<std::string> extensions = read_extensions(version);
    std::string missing = missing_capabilities(version, extensions);
    if (!missing.empty()) return Failure{missing};

    Display display(std::move(window), version, std::move(extensions));
    if (debug_output == DebugOutput::on && display.has_extension("GL_KHR_debug")) {
        glEnable(GL_DEBUG_OUTPUT);
    }
    if (display.features().vertex_array_objects) {
        GLuint vertex_array = 0;
        glGenVertexArrays(1, &vertex_array);
        display.vertex_array_ = VertexArrayName(display, vertex_array);
    }

    GLenum pending = glGetError();
    if (pending != GL_NO_ERROR) {
        char line[96];
        std::snprintf(line, sizeof line, "OpenGL error 0x%04x pending after the context's set-up\n",
                      pending);
        // A diagnostic only: start-up goes on whether or not it reaches the console.
        [[maybe_unused]] auto printed = files::print(line);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    return display;
}

void delete_vertex_array(const Display&, unsigned int name) { glDeleteVertexArrays(1, &name); }

// The vertex array's owner names the display that deletes it, so it is handed to this one.
Display::Display(Display&& other) noexcept
    : window_(std::move(other.window_)),
      version_(other.version_),
      extensions_(std::move(other.extensions_)),
      features_(other.features_),
      vertex_array_(*this, other.vertex_array_.hand_over()),
      enabled_attributes_(std::exchange(other.enabled_attributes_, 0)) {}

Display& Display::operator=(Display&& other) noexcept {
    if (this != &other) {
        // The vertex array goes in its own context, before the window takes that away.
        vertex_array_ = VertexArrayName();
        window_ = std::move(other.window_);
        version_ = other.version_;
        extensions_ = std::move(other.extensions_);
        features_ = other.features_;
        vertex_array_ = VertexArrayName(*this, other.vertex_array_.hand_over());
        enabled_attributes_ = std::exchange(other.enabled_attributes_, 0);
    }
    return *this;
}

Frame Display::begin_frame() {
    make_current();
    // The frame draws on the window's own framebuffer, bound once for all it does.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return Frame(*this, framebuffer_size());
}

}  // namespace gl
