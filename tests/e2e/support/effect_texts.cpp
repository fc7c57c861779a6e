/*
 * Builds the GLSL 1.50 source texts of the test effects: a vertex stage that scales the quad's
 * positions by a factor, and a fragment stage that paints one constant colour.
 */
#include "tests/e2e/support/effect_texts.h"

namespace e2e {
namespace {

std::string vertex_text_scaled(const std::string& scale) {
    return "#version 150\n"
           "in vec2 position;\n"
           "in vec2 tex_coords;\n"
           "out vec2 v_tex_coords;\n"
           "void main() {\n"
           "    v_tex_coords = tex_coords;\n"
           "    gl_Position = vec4(position * " +
           scale +
           ", 0.0, 1.0);\n"
           "}\n";
}

// Maps a byte channel into 0 to 1 as std::to_string prints a double, with six decimals: 255 gives
// 1.000000, 51 gives 0.200000.
std::string unit(uint8_t channel) { return std::to_string(channel / 255.0); }

}  // namespace

std::string vertex_text() { return vertex_text_scaled("1.0"); }

std::string half_size_vertex_text() { return vertex_text_scaled("0.5"); }

std::string flat_fragment_text(Rgb colour) {
    return "#version 150\n"
           "in vec2 v_tex_coords;\n"
           "void main() {\n"
           "    gl_FragColor = vec4(" +
           unit(colour.r) + ", " + unit(colour.g) + ", " + unit(colour.b) +
           ", 1.0);\n"
           "}\n";
}

}  // namespace e2e
