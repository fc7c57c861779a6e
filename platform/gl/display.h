// OpenGL object wrapper, the display: the window, its OpenGL context and the wrapper's state for
// that context (version, extensions, the features it calls only where provided, the vertex array
// it draws with). Every other wrapper object is made on a display and must be released before it.
// Main thread only. Only the OpenGL wrapper's files include the GL loader.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "platform/gl/capabilities.h"
#include "platform/gl/object_name.h"
#include "platform/result.h"
#include "platform/shell/window.h"

namespace gl {

class Frame;

enum class DebugOutput { off, on };

void delete_vertex_array(const Display& display, unsigned int name);
using VertexArrayName = ObjectName<delete_vertex_array>;

class Display {
  public:
    // Has the shell make the window and context, takes the context over, loads the entry points
    // and checks the context's capabilities; fails where the context's version string is missing
    // or holds no version number. Writes one diagnostic line on standard output when the driver
    // reports a pending error once set-up is done.
    static Result<Display> build(shell::WindowRequest request, DebugOutput debug_output);

    // A move hands the window and its context over. What is made on a display names the display
    // object itself, so a display moves only before anything is made on it; a move assignment
    // first releases the display assigned to, as its destruction would.
    Display(Display&& other) noexcept;
    Display& operator=(Display&& other) noexcept;

    shell::FramebufferSize framebuffer_size() const { return window_.framebuffer_size(); }

    // A frame on the window's default framebuffer, sized as the framebuffer is now.
    Frame begin_frame();

    // The oldest waiting window event, or none; never waits. Fails when the window's connection
    // is lost.
    Result<std::optional<shell::WindowEvent>> take_event() const { return window_.take_event(); }

    // Makes the context current on the calling thread unless it already is; every wrapper
    // operation calls this first.
    void make_current() const { window_.make_current(); }

    // Makes the context current for deleting one of its names; false when the window's
    // connection is lost, since nothing may be asked of the context then: its names go with it.
    bool make_current_for_release() const {
        if (window_.connection_lost()) return false;
        make_current();
        return true;
    }

    ContextVersion version() const { return version_; }
    bool has_extension(const std::string& name) const { return extensions_.count(name) != 0; }
    const ContextFeatures& features() const { return features_; }
    bool srgb_capable() const { return window_.srgb_capable(); }
    // None (0) where the context has no vertex array objects: its own vertex state serves.
    unsigned int vertex_array() const { return vertex_array_.name(); }
    // The vertex attribute locations that the vertex array has enabled, a bit each. A draw leaves
    // its bindings in place for the next one and switches only the attributes that change:
    // undoing them after every draw made the driver rebuild its vertex state every frame.
    std::uint64_t enabled_attributes() const { return enabled_attributes_; }
    void set_enabled_attributes(std::uint64_t locations) { enabled_attributes_ = locations; }
    const shell::Window& window() const { return window_; }

  private:
    Display(shell::Window window, ContextVersion version, std::set<std::string> extensions)
        : window_(std::move(window)),
          version_(version),
          extensions_(std::move(extensions)),
          features_(context_features(version_, extensions_)) {}

    shell::Window window_;
    ContextVersion version_;
    std::set<std::string> extensions_;
    ContextFeatures features_;
    VertexArrayName vertex_array_;
    std::uint64_t enabled_attributes_ = 0;
};

}  // namespace gl
