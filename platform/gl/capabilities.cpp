/*
 * Decides what an OpenGL context offers from its version and its extension set. Each need is a
 * Provider, met when the context's version reaches the one where the need became core, or when
 * every extension of any one of its groups is present. missing_capabilities walks a fixed table of
 * hard needs and joins the messages of those unmet. context_features asks the same question of
 * optional features and records each answer as a flag.
 */
#include "platform/gl/capabilities.h"

#include <string>
#include <vector>

namespace gl {
namespace {

struct Provider {
    ContextVersion core_since;
    // Any one group provides it, when every extension of the group is present.
    std::vector<std::vector<std::string>> extension_groups;
};

bool provides(ContextVersion version, const std::set<std::string>& extensions,
              const Provider& provider) {
    // The version test comes first, so a new enough context passes even with an empty extension
    // set: version 3.1 against core_since {3, 0} returns true at once.
    if (version.at_least(provider.core_since.major, provider.core_since.minor)) return true;
    for (const auto& group : provider.extension_groups) {
        bool all = true;
        // With no groups at all, as for core shader objects below, only the version can provide
        // the need.
        for (const std::string& name : group) all = all && extensions.count(name) != 0;
        if (all) return true;
    }
    return false;
}

struct Capability {
    Provider provider;
    const char* missing_message;
};

}  // namespace

std::string missing_capabilities(ContextVersion version, const std::set<std::string>& extensions) {
    // Framebuffers and their blitting share one ARB group, which gives both; a context with only
    // the EXT extensions needs the separate blit extension for the fourth entry.
    static const Capability capabilities[] = {
        {{{1, 5}, {{"GL_ARB_vertex_buffer_object"}}},
         "OpenGL implementation doesn't support buffer objects"},
        {{{2, 0}, {{"GL_ARB_shader_objects", "GL_ARB_vertex_shader", "GL_ARB_fragment_shader"}}},
         "OpenGL implementation doesn't support vertex/fragment shaders"},
        {{{3, 0}, {{"GL_ARB_framebuffer_object"}, {"GL_EXT_framebuffer_object"}}},
         "OpenGL implementation doesn't support framebuffers"},
        {{{3, 0}, {{"GL_ARB_framebuffer_object"}, {"GL_EXT_framebuffer_blit"}}},
         "OpenGL implementation doesn't support blitting framebuffers"},
    };
    std::string missing;
    for (const Capability& capability : capabilities) {
        if (provides(version, extensions, capability.provider)) continue;
        // The separator goes only between messages. Two unmet needs give "first\nsecond"; none
        // gives an empty string, which Display::build takes as a pass.
        if (!missing.empty()) missing += '\n';
        missing += capability.missing_message;
    }
    return missing;
}

ContextFeatures context_features(ContextVersion version, const std::set<std::string>& extensions) {
    auto has = [&](const Provider& provider) { return provides(version, extensions, provider); };
    return ContextFeatures{
        .core_shader_objects = has({{2, 0}, {}}),
        .multitexture = has({{1, 3}, {{"GL_ARB_multitexture"}}}),
        .vertex_array_objects = has({{3, 0}, {{"GL_ARB_vertex_array_object"}}}),
        .sampler_objects = has({{3, 3}, {{"GL_ARB_sampler_objects"}}}),
        .framebuffer_srgb =
            has({{3, 0}, {{"GL_ARB_framebuffer_sRGB"}, {"GL_EXT_framebuffer_sRGB"}}}),
        .uniform_blocks = has({{3, 1}, {{"GL_ARB_uniform_buffer_object"}}}),
        .storage_blocks = has({{4, 3}, {{"GL_ARB_shader_storage_buffer_object"}}}),
        .program_interface_query = has({{4, 3}, {{"GL_ARB_program_interface_query"}}}),
    };
}

}  // namespace gl
