#include "platform/gl/capabilities.h"

#include <string>
#include <vector>

namespace gl {
namespace {

struct Capability {
    ContextVersion core_since;
    // Any one group provides it, when every extension of the group is present.
    std::vector<std::vector<std::string>> extension_groups;
    const char* missing_message;
};

bool has_any_group(const std::set<std::string>& extensions,
                   const std::vector<std::vector<std::string>>& groups) {
    for (const auto& group : groups) {
        bool all = true;
        for (const std::string& name : group) all = all && extensions.count(name) != 0;
        if (all) return true;
    }
    return false;
}

}  // namespace

std::string missing_capabilities(ContextVersion version, const std::set<std::string>& extensions) {
    static const Capability capabilities[] = {
        {{1, 5}, {{"GL_ARB_vertex_buffer_object"}},
         "OpenGL implementation doesn't support buffer objects"},
        {{2, 0}, {{"GL_ARB_shader_objects", "GL_ARB_vertex_shader", "GL_ARB_fragment_shader"}},
         "OpenGL implementation doesn't support vertex/fragment shaders"},
        {{3, 0}, {{"GL_ARB_framebuffer_object"}, {"GL_EXT_framebuffer_object"}},
         "OpenGL implementation doesn't support framebuffers"},
        {{3, 0}, {{"GL_ARB_framebuffer_object"}, {"GL_EXT_framebuffer_blit"}},
         "OpenGL implementation doesn't support blitting framebuffers"},
    };
    std::string missing;
    for (const Capability& capability : capabilities) {
        if (version.at_least(capability.core_since.major, capability.core_since.minor)) continue;
        if (has_any_group(extensions, capability.extension_groups)) continue;
        if (!missing.empty()) missing += '\n';
        missing += capability.missing_message;
    }
    return missing;
}

}  // namespace gl
