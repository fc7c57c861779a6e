// The bytes of the fragment text as the build embeds them: line ends, the closing line, the
// character set, the opening declarations, the order of its sections and of the scene
// selector's branches, and that every function stands before its first use.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "src/embedded_data.h"

namespace {

// Splits only at CR LF pairs, so a lone LF or CR stays inside its line, and the piece after the
// last pair is always pushed: "a\r\nb" gives {"a", "b"}, "a\r\n" gives {"a", ""} and an empty text
// gives {""}, so the vector is never empty.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 2;
    }
}

// The index of the first line at or after `from` that starts with `prefix`, or -1.
int find_line(const std::vector<std::string>& lines, std::string_view prefix, int from = 0) {
    // A plain prefix test, so an indented line never matches a prefix that starts with a letter or
    // #; the scan returns the first hit only.
    for (int i = from; i < static_cast<int>(lines.size()); ++i) {
        if (lines[i].starts_with(prefix)) return i;
    }
    return -1;
}

// Each name's index is the value its #define must carry: SDF_SPHERE is 0, SDF_DISPLACEMENT 28 and
// SDF_HAMMER, the 34th, 33.
const char* const kCatalogue[] = {
    "SDF_SPHERE",
    "SDF_BOX",
    "SDF_ROUND_BOX",
    "SDF_TETRAHEDRON",
    "SDF_CUBE",
    "SDF_OCTAHEDRON",
    "SDF_DODECAHEDRON",
    "SDF_ICOSAHEDRON",
    "SDF_TORUS",
    "SDF_CYLINDER",
    "SDF_CONE",
    "SDF_ELLIPSOID",
    "SDF_CAPPED_CYLINDER",
    "SDF_CAPPED_CONE",
    "SDF_CAPSULE",
    "SDF_TORUS_8_2",
    "SDF_TORUS_8_8",
    "SDF_UNION",
    "SDF_INTERSECTION",
    "SDF_DIFFERENCE",
    "SDF_SMOOTH_UNION",
    "SDF_SMOOTH_INTERSECTION",
    "SDF_SMOOTH_DIFFERENCE",
    "SDF_UNION_CAPSULES",
    "SDF_PIPE_CYLINDERS",
    "SDF_POLAR_CYLINDERS",
    "SDF_TRIANGULAR_CYLINDER",
    "SDF_HEXAGONAL_CYLINDER",
    "SDF_DISPLACEMENT",
    "SDF_TWIST",
    "SDF_BEND",
    "SDF_BOX_MINUS_CYLINDERS",
    "SDF_STAR",
    "SDF_HAMMER",
};

// Set anew for each test; text is declared before lines, so it is initialised before lines_of
// reads it.
class FragmentTextTest : public testing::Test {
  protected:
    std::string_view text = embedded::effect_fragment_text();
    std::vector<std::string> lines = lines_of(text);
};

TEST_F(FragmentTextTest, EveryLineButTheLastEndsInCrLf) {
    // Together the two checks make every line break exactly one CR LF pair: "\n" alone, "\r" alone
    // and "\r\r\n" all fail at their offset.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "LF without CR at " << i;
        }
        if (text[i] == '\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "CR without LF at " << i;
        }
    }
    // The text ends at the closing "}" itself, with no line end after it, and lines_of returns
    // that "}" as its last line.
    ASSERT_FALSE(text.ends_with("\n"));
}

TEST_F(FragmentTextTest, LastLineClosesMain) {
    ASSERT_EQ(lines.back(), "}");
    const int main_line = find_line(lines, "void main() {");
    ASSERT_GE(main_line, 0);
    // Nothing after main's first line starts a line at the margin but its closing brace.
    for (int i = main_line + 1; i + 1 < static_cast<int>(lines.size()); ++i) {
        EXPECT_TRUE(lines[i].empty() || lines[i].starts_with(" ")) << "line " << i + 1;
    }
}

TEST_F(FragmentTextTest, IsPlainAsciiWithoutTabs) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Only printable ASCII from 0x20 to 0x7e, CR and LF pass; a tab (0x09), DEL (0x7f) or any
        // byte from 0x80, such as part of a UTF-8 sequence, fails at its offset.
        ASSERT_TRUE((c >= 0x20 && c < 0x7f) || c == '\r' || c == '\n')
            << "byte " << static_cast<int>(c) << " at " << i;
    }
}

TEST_F(FragmentTextTest, OpensWithVersionThenInterfaceDeclarations) {
    const std::vector<std::string> opening = {"#version 150",
                                              "uniform float iGlobalTime;",
                                              "uniform vec2 iResolution;",
                                              "vec2 fragCoord;",
                                              "vec4 fragColor;",
                                              "",
                                              "in vec2 v_tex_coords;",
                                              "uniform sampler2D tex;"};
    ASSERT_GE(lines.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + opening.size()), opening);
    // Only lines at the margin are checked, so this rules out a global out declaration, not the
    // word inside an indented body.
    EXPECT_EQ(find_line(lines, "out "), -1) << "the only output is gl_FragColor";
}

TEST_F(FragmentTextTest, CatalogueCountsFrom0To33ThenTheTwoSwitches) {
    int at = find_line(lines, "#define SDF_SPHERE ");
    ASSERT_GE(at, 0);
    // value and at advance together, so line at + 5 must read "#define SDF_OCTAHEDRON 5", and
    // after the loop at is the line just past the catalogue, where both switch searches start.
    for (int value = 0; value < 34; ++value, ++at) {
        EXPECT_EQ(lines[at],
                  std::string("#define ") + kCatalogue[value] + " " + std::to_string(value));
    }
    // The trailing space in "#define SDF " keeps the prefix from matching a catalogue line such as
    // "#define SDF_SPHERE 0".
    const int sdf = find_line(lines, "#define SDF ", at);
    const int view = find_line(lines, "#define SHOW_DISTANCE_FIELD ", at);
    ASSERT_GE(sdf, 0);
    ASSERT_GT(view, sdf);
    // 28 is the catalogue's SDF_DISPLACEMENT; with the view switch at 0, the distance-field view's
    // functions are left out of the build.
    EXPECT_EQ(lines[sdf], "#define SDF 28");
    EXPECT_EQ(lines[view], "#define SHOW_DISTANCE_FIELD 0");
}

// Each entry starts a line; they must come in this order, the order of the text's sections.
TEST_F(FragmentTextTest, SectionsComeInTheirOrder) {
    const char* const in_order[] = {
        "#version 150",
        "uniform float iGlobalTime;",
        "#define SDF_SPHERE 0",
        "#define SDF_HAMMER 33",
        "#define SDF 28",
        "#define SHOW_DISTANCE_FIELD 0",
        "const float Pi = 3.14159265358;",
        "const int MaxNumSteps = 256;",
        "const float MaxT = 1024.0;",
        "const float Epsilon = 0.001;",
        "const int MaxNumSamples = 16;",
        "#define HASHSCALE1 .1031",
        "float hash(",
        "vec3 randomSphereDir(",
        "vec3 randomHemisphereDir(",
        "float vmin(vec2 v) {",
        "float vmin(vec3 v) {",
        "float vmax(vec2 v) {",
        "float vmax(vec3 v) {",
        "float length8(vec2 v) {",
        "float length8(vec3 v) {",
        "const float Phi = 0.5 * (1.0 + sqrt(5.0));",
        "const vec3 gdfN01 = vec3(1.0, 0.0, 0.0);",
        "const vec3 gdfN02 = vec3(0.0, 1.0, 0.0);",
        "const vec3 gdfN03 = vec3(0.0, 0.0, 1.0);",
        "const vec3 gdfN04 = normalize(vec3(1.0, 1.0, 1.0));",
        "const vec3 gdfN05 = normalize(vec3(-1.0, 1.0, 1.0));",
        "const vec3 gdfN06 = normalize(vec3(1.0, -1.0, 1.0));",
        "const vec3 gdfN07 = normalize(vec3(1.0, 1.0, -1.0));",
        "const vec3 gdfN08 = normalize(vec3(0.0, 1.0, Phi + 1.0));",
        "const vec3 gdfN09 = normalize(vec3(0.0, -1.0, Phi + 1.0));",
        "const vec3 gdfN10 = normalize(vec3(Phi + 1.0, 0.0, 1.0));",
        "const vec3 gdfN11 = normalize(vec3(-Phi - 1.0, 0.0, 1.0));",
        "const vec3 gdfN12 = normalize(vec3(1.0, Phi + 1.0, 0.0));",
        "const vec3 gdfN13 = normalize(vec3(-1.0, Phi + 1.0, 0.0));",
        "const vec3 gdfN14 = normalize(vec3(0.0, Phi, 1.0));",
        "const vec3 gdfN15 = normalize(vec3(0.0, -Phi, 1.0));",
        "const vec3 gdfN16 = normalize(vec3(1.0, 0.0, Phi));",
        "const vec3 gdfN17 = normalize(vec3(-1.0, 0.0, Phi));",
        "const vec3 gdfN18 = normalize(vec3(Phi, 1.0, 0.0));",
        "const vec3 gdfN19 = normalize(vec3(-Phi, 1.0, 0.0));",
        "float sdfTetrahedron(vec3 point, float radius) {",
        "float sdfCube(vec3 point, float radius) {",
        "float sdfOctahedron(vec3 point, float radius) {",
        "float sdfDodecahedron(vec3 point, float radius) {",
        "float sdfIcosahedron(vec3 point, float radius) {",
        "float sdfTorus(vec3 point, float radius1, float radius2) {",
        "float sdfTorus82(vec3 point, float radius1, float radius2) {",
        "float sdfTorus88(vec3 point, float radius1, float radius2) {",
        "float sdfSphere(",
        "float sdfBox2(vec3 point, vec3 size) {",
        "float sdfBox(vec3 point, vec3 size) {",
        "float sdfRoundBox(vec3 point, vec3 size, float radius) {",
        "float sdfPlane(",
        "float sdfEllipsoid(vec3 point, vec3 size) {",
        "float sdfEllipsoid8(vec3 point, vec3 size) {",
        "float sdfCapsule(vec3 point, vec3 point1, vec3 point2, float radius) {",
        "float sdfCylinder(vec3 point, float radius) {",
        "float sdfCappedCylinder(vec3 point, float radius, float height) {",
        "float sdfCone(vec3 point, vec2 u) {",
        "float sdfCappedCone(vec3 point, vec2 u, float size) {",
        "float sdfTriangularCylinder(vec3 point, float radius) {",
        "float sdfBoxCylinder(vec3 point, vec2 size) {",
        "float sdfHexagonalCylinder(vec3 point, float radius) {",
        "float sdfSmoothMin(float d1, float d2, float f) {",
        "float sdfBackground(",
        "vec3 spTwist(vec3 point, float f) {",
        "vec3 spBend(vec3 point, float f) {",
        "float sdfForeground(",
        "vec2 sdf(",
        "float ambientOcclusion(",
        "vec3 sdfNormal(",
        "vec2 intersect(",
        "mat3 getRotation(",
        "void getRay(",
        "const vec3 lightVector = normalize(vec3(1.0, 1.0, -1.0));",
        "float intersectShadow(",
        "float shadow(",
        "float decay(float s, float x) {",
        "vec3 sampleTexture(vec3 texcoord) {",
        "vec3 sampleTexture(vec3 texCoord, vec3 texCoordDx, vec3 texCoordDy) {",
        "vec3 groundFootprint(vec3 delta) {",
        "vec3 shade(",
        "void main() {",
    };
    // Each entry is looked up from the start of the text, so its first occurrence must lie after
    // the previous entry's; a missing entry gives -1, which is never greater than previous, so it
    // fails like one out of order.
    int previous = -1;
    for (const char* entry : in_order) {
        const int at = find_line(lines, entry);
        ASSERT_GT(at, previous) << entry;
        // Searching again from the next line catches a second line with the same prefix, such as a
        // second definition of hash.
        EXPECT_EQ(find_line(lines, entry, at + 1), -1) << entry << " twice";
        previous = at;
    }
}

TEST_F(FragmentTextTest, SceneSelectorTestsEveryBuiltValueInOrder) {
    const int begin = find_line(lines, "float sdfForeground(");
    ASSERT_GE(begin, 0);
    std::vector<std::string> chain;
    // The scan stops at the first line that is exactly "}", the closing brace of sdfForeground,
    // and keeps every line starting with #, so a nested directive inside a branch would also land
    // in chain and break the equality.
    for (int i = begin + 1; i < static_cast<int>(lines.size()) && lines[i] != "}"; ++i) {
        if (lines[i].starts_with("#")) chain.push_back(lines[i]);
    }
    // Every value has a scene, 21 and 22 included; any other value stops the build with a message
    // that names the switch.
    std::vector<std::string> expected = {"#if SDF == SDF_SPHERE"};
    // Values 1 to 33 give 33 #elif lines after the #if for 0; with #else, #error and #endif the
    // chain is 37 lines.
    for (int value = 1; value < 34; ++value) {
        expected.push_back(std::string("#elif SDF == ") + kCatalogue[value]);
    }
    expected.push_back("#else");
    expected.push_back(
        "#error SDF names no scene: set it to one of the catalogue values SDF_SPHERE 0 to "
        "SDF_HAMMER 33");
    expected.push_back("#endif");
    EXPECT_EQ(chain, expected);
}

// The view's functions are compiled only for the distance-field view, between the shadow and the
// shading; any value of the switch but 0 and 1 stops the build there.
TEST_F(FragmentTextTest, DistanceFieldFunctionsStandInTheirOwnBlockBeforeShade) {
    const int shadow = find_line(lines, "float shadow(");
    ASSERT_GE(shadow, 0);
    // Searching from the shadow line skips any earlier test of the same switch; other and close
    // are searched from open, so they belong to this block.
    const int open = find_line(lines, "#if SHOW_DISTANCE_FIELD == 1", shadow);
    const int other = find_line(lines, "#elif SHOW_DISTANCE_FIELD != 0", open);
    const int close = find_line(lines, "#endif", open);
    const int shade = find_line(lines, "vec3 shade(");
    // close == other + 2 leaves room for exactly one line between the #elif and the #endif: the
    // #error checked next.
    ASSERT_TRUE(open > shadow && other > open && close == other + 2 && shade > close)
        << open << " " << other << " " << close << " " << shade;
    EXPECT_TRUE(lines[other + 1].starts_with("#error SHOW_DISTANCE_FIELD names no view"))
        << lines[other + 1];
    for (const char* function : {"float decay(", "vec3 sampleTexture(vec3 texcoord)",
                                 "vec3 sampleTexture(vec3 texCoord,", "vec3 groundFootprint("}) {
        const int at = find_line(lines, function);
        EXPECT_TRUE(at > open && at < other) << function;
    }
    for (int i = open + 1; i < other; ++i) EXPECT_FALSE(lines[i].starts_with("#")) << lines[i];
}

// No prototypes: the first mention of each function, comments aside, is its definition. An
// overload may use the forms defined before it.
TEST_F(FragmentTextTest, EveryFunctionStandsBeforeItsFirstUse) {
    // Matches a definition only at the margin with one of these six return types; "const vec3
    // gdfN04 = normalize(...)" starts with const and is not one, and a function returning int or
    // bool is not seen.
    const std::regex definition(R"(^(?:float|vec2|vec3|vec4|mat3|void) ([A-Za-z_]\w*)\()");
    std::vector<std::string> code;
    // Cuts each line at its first "//", so a name in a line comment is not a use; block comments
    // are kept.
    for (const std::string& line : lines) code.push_back(line.substr(0, line.find("//")));
    int functions = 0;
    std::set<std::string> defined;
    for (int i = 0; i < static_cast<int>(code.size()); ++i) {
        std::smatch match;
        if (!std::regex_search(code[i], match, definition)) continue;
        ++functions;
        // Only a name's first definition is checked; a later overload fails the insert and is
        // skipped, which lets it call the forms defined above it.
        if (!defined.insert(match[1].str()).second) continue;
        // The word boundary keeps hash from matching inside a longer name that ends in hash, and
        // the "(" after optional spaces keeps sdfTorus from matching "sdfTorus82(".
        const std::regex use("\\b" + match[1].str() + "\\s*\\(");
        for (int j = 0; j < i; ++j) {
            EXPECT_FALSE(std::regex_search(code[j], use))
                << match[1] << " is used on line " << j + 1 << " before line " << i + 1;
        }
    }
    // Without this floor, a regex that matched nothing would pass with no check at all; the count
    // includes overloads.
    EXPECT_GE(functions, 50);  // the regex finds the definitions at all
}

}  // namespace
