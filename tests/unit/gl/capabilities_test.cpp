/*
 * Tests gl::missing_capabilities, which takes a context version and a set of extension names and
 * gives back one message per missing capability. The messages come in the fixed order of buffers,
 * shaders, framebuffers and blitting, joined by line feeds with none after the last, or an empty
 * string when nothing is missing. Each table row pairs a version and an extension set with the
 * exact string expected.
 */
#include "platform/gl/capabilities.h"

#include <gtest/gtest.h>

namespace {

// The four messages, in the order they are expected to appear.
constexpr const char* buffers = "OpenGL implementation doesn't support buffer objects";
constexpr const char* shaders = "OpenGL implementation doesn't support vertex/fragment shaders";
constexpr const char* framebuffers = "OpenGL implementation doesn't support framebuffers";
constexpr const char* blitting = "OpenGL implementation doesn't support blitting framebuffers";

struct Case {
    const char* why;
    gl::ContextVersion version;
    std::set<std::string> extensions;
    std::string missing;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.why; }

class CapabilityCheck : public testing::TestWithParam<Case> {};

TEST_P(CapabilityCheck, CollectsTheMissingMessagesInOrder) {
    const Case& c = GetParam();
    // The whole joined string is compared, so both order and separators count.
    EXPECT_EQ(gl::missing_capabilities(c.version, c.extensions), c.missing) << c.why;
}

// From the rows: 3.0 and above need nothing, and at 2.1 only the framebuffer pair is checked.
// GL_ARB_framebuffer_object covers both framebuffer needs, while each EXT extension covers only
// one of them. At 1.4 all four are missing. Buffers are core from 1.5, and shaders need the vertex
// and fragment extensions as well as shader objects.
INSTANTIATE_TEST_SUITE_P(
    Table, CapabilityCheck,
    testing::Values(
        Case{"a 4.5 context has everything", {4, 5}, {}, ""},
        Case{"3.0 is the first version with everything in core", {3, 0}, {}, ""},
        Case{"2.1 without extensions lacks both framebuffer capabilities, one per line",
             {2, 1},
             {},
             std::string(framebuffers) + "\n" + blitting},
        Case{"2.1 with the ARB framebuffer object extension has both",
             {2, 1},
             {"GL_ARB_framebuffer_object"},
             ""},
        Case{"the EXT object extension alone still lacks blitting",
             {2, 1},
             {"GL_EXT_framebuffer_object"},
             blitting},
        Case{"the EXT blit extension alone still lacks framebuffers",
             {2, 1},
             {"GL_EXT_framebuffer_blit"},
             framebuffers},
        Case{"1.4 lacks all four, in the table's order, no line feed after the last",
             {1, 4},
             {},
             std::string(buffers) + "\n" + shaders + "\n" + framebuffers + "\n" + blitting},
        Case{"1.4 with every extension has everything",
             {1, 4},
             {"GL_ARB_vertex_buffer_object", "GL_ARB_shader_objects", "GL_ARB_vertex_shader",
              "GL_ARB_fragment_shader", "GL_ARB_framebuffer_object"},
             ""},
        Case{"shader objects without the vertex and fragment shader extensions are not enough",
             {1, 5},
             {"GL_ARB_shader_objects", "GL_ARB_framebuffer_object"},
             shaders},
        Case{"1.5 has buffer objects in core", {1, 5}, {"GL_ARB_framebuffer_object"}, shaders}));

}  // namespace
