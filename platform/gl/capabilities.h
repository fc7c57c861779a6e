// The capability check of a new OpenGL context: what the wrapper needs, by version or extension,
// and what it calls only where the context provides it.
#pragma once

#include <set>
#include <string>

namespace gl {

struct ContextVersion {
    int major = 0;
    int minor = 0;
    bool at_least(int want_major, int want_minor) const {
        return major > want_major || (major == want_major && minor >= want_minor);
    }
};

// The messages of the missing capabilities, in a fixed order, joined by single line feeds with
// none after the last; empty when nothing is missing.
std::string missing_capabilities(ContextVersion version, const std::set<std::string>& extensions);

// What a context that passed the check may still lack. The GL loader aborts the process on a call
// that the context does not provide, and an enum it does not know leaves an error pending that a
// later check would read as its own, so the wrapper calls these only where they are provided.
struct ContextFeatures {
    // GL 2.0's shader and program queries and deletes. A context that has shaders through the
    // ARB extensions alone has them only in the shader-object forms, which serve both kinds.
    bool core_shader_objects = false;
    bool multitexture = false;  // texture units beyond the first
    bool vertex_array_objects = false;
    bool sampler_objects = false;
    bool framebuffer_srgb = false;  // the switch of sRGB conversion on framebuffer writes
    bool uniform_blocks = false;
    bool storage_blocks = false;
    bool program_interface_query = false;
};

ContextFeatures context_features(ContextVersion version, const std::set<std::string>& extensions);

}  // namespace gl
