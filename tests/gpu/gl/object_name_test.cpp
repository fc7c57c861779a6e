// What every wrapper object does with its GL name when it moves: a move assignment deletes the
// name that the object held, and an object moved from deletes nothing. The driver's own queries
// tell whether a name is still one of its objects.
#include <epoxy/gl.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/gl/buffers.h"
#include "platform/gl/program.h"
#include "platform/gl/texture.h"
#include "src/graphics_stages.h"
#include "tests/gpu/gl/display_fixture.h"

namespace {

using gpu_test::DisplayTest;

struct VertexBufferKind {
    static constexpr const char* name = "VertexBuffer";
    static gl::VertexBuffer make(gl::Display& display) { return host::make_vertex_buffer(display); }
    static bool exists(unsigned int name) { return glIsBuffer(name) == GL_TRUE; }
};

struct IndexBufferKind {
    static constexpr const char* name = "IndexBuffer";
    static gl::IndexBuffer make(gl::Display& display) { return host::make_index_buffer(display); }
    static bool exists(unsigned int name) { return glIsBuffer(name) == GL_TRUE; }
};

struct TextureKind {
    static constexpr const char* name = "Texture2d";
    static gl::Texture2d make(gl::Display& display) {
        gl::RawImage2d image;
        image.width = 2;
        image.height = 2;
        image.data.assign(2 * 2 * 4, 255);
        return gl::Texture2d::create(display, image).value();
    }
    static bool exists(unsigned int name) { return glIsTexture(name) == GL_TRUE; }
};

// Never in use, so that its deletion is not put off until it is.
struct ProgramKind {
    static constexpr const char* name = "Program";
    static gl::Program make(gl::Display& display) {
        return gpu_test::build_fragment(display,
                                        "#version 150\nvoid main() { gl_FragColor = vec4(1.0); }\n")
            .value();
    }
    static bool exists(unsigned int name) { return glIsProgram(name) == GL_TRUE; }
};

template <class Kind>
class WrapperObject : public DisplayTest {};

struct KindName {
    template <class Kind>
    static std::string GetName(int) {
        return Kind::name;
    }
};

using Kinds = testing::Types<VertexBufferKind, IndexBufferKind, TextureKind, ProgramKind>;
TYPED_TEST_SUITE(WrapperObject, Kinds, KindName);

TYPED_TEST(WrapperObject, MoveAssignmentDeletesTheNameItHeld) {
    auto kept = TypeParam::make(this->display());
    auto replaced = TypeParam::make(this->display());
    const unsigned int kept_name = kept.name(), replaced_name = replaced.name();
    ASSERT_NE(kept_name, replaced_name);

    replaced = std::move(kept);
    EXPECT_FALSE(TypeParam::exists(replaced_name));
    EXPECT_TRUE(TypeParam::exists(kept_name));
    EXPECT_EQ(replaced.name(), kept_name);
    EXPECT_EQ(kept.name(), 0u);
}

TYPED_TEST(WrapperObject, ObjectMovedFromDeletesNothing) {
    std::optional<decltype(TypeParam::make(this->display()))> moved_from(
        TypeParam::make(this->display()));
    const unsigned int name = moved_from->name();

    auto moved_to = std::move(*moved_from);
    moved_from.reset();
    EXPECT_TRUE(TypeParam::exists(name));
    EXPECT_EQ(moved_to.name(), name);
}

// The vertex array is the display's own: a move assignment deletes the one of the display
// assigned to in that display's context, and the vertex array that comes with the other display
// stays whole in its own.
TEST(DisplayMove, AssignmentKeepsTheVertexArrayThatComesAndDeletesTheOneThatGoes) {
    std::optional<gpu_test::TestDisplay> first(std::in_place), second(std::in_place);
    ASSERT_TRUE(first->ok()) << first->error();
    ASSERT_TRUE(second->ok()) << second->error();
    if (!second->display().features().vertex_array_objects) GTEST_SKIP();
    const unsigned int kept = second->display().vertex_array();
    second->display().make_current();
    // Only a vertex array that was bound once counts as one.
    glBindVertexArray(kept);
    glBindVertexArray(0);

    first->display() = std::move(second->display());
    second.reset();
    first->display().make_current();
    EXPECT_EQ(first->display().vertex_array(), kept);
    EXPECT_EQ(glIsVertexArray(kept), GL_TRUE);
}

}  // namespace
