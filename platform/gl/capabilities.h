// The capability check of a new OpenGL context: what the wrapper needs, by version or extension.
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

}  // namespace gl
