// The scene catalogue: the embedded fragment text with its scene switch set to each value builds
// and draws in both views, a value that names no scene or view stops the build with a message
// that names the switch, and each scene's distance at chosen points, worked out here from the
// scene's definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/gpu/effect/effect_gl.h"
#include "tests/gpu/effect/effect_probe.h"
#include "tests/support/case_name.h"

namespace {

using effect_test::Switches;
using effect_test::Vec4;

const double kSqrt2 = std::sqrt(2.0);
const double kSqrt3 = std::sqrt(3.0);
const double kPi = 3.14159265358979323846;

struct Build {
    int scene;
    int view;
};

void PrintTo(const Build& b, std::ostream* os) { *os << "SDF " << b.scene << " view " << b.view; }

class EveryValue : public testing::TestWithParam<Build> {};

// A few pixels of the whole picture, the scene's own main included: they are finite, and a pixel
// either misses (opaque black) or takes the logo's texel on top of the scene (alpha 2).
TEST_P(EveryValue, BuildsAndDrawsAFinitePicture) {
    ASSERT_TRUE(effect_test::shared_context().ok()) << effect_test::shared_context().error();
    const Build& b = GetParam();
    auto built = effect_test::build_fragment(effect_test::fragment_text_with_switches(
        {.sdf = std::to_string(b.scene), .show_distance_field = std::to_string(b.view)}));
    ASSERT_TRUE(built.ok()) << built.failure().description;
    const effect_test::Quad quad;
    const gl::Texture2d logo =
        effect_test::make_logo_texture({{0, 0, effect_test::kLogoWidth, effect_test::kLogoHeight}});
    const effect_test::RenderTarget target(32, 24, effect_test::TargetFormat::Float);
    effect_test::draw_effect(quad, built.value(), target,
                             {{"iGlobalTime", 1, {1.5f}}, {"iResolution", 2, {32.0f, 24.0f}}},
                             &logo);
    const std::vector<float> pixels = target.read_floats();
    int hits = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        for (std::size_t k = 0; k < 4; ++k) ASSERT_TRUE(std::isfinite(pixels[i + k])) << i / 4;
        ASSERT_TRUE(pixels[i + 3] == 1.0f || pixels[i + 3] == 2.0f) << i / 4;
        hits += pixels[i + 3] == 2.0f ? 1 : 0;
    }
    EXPECT_GT(hits, 32 * 24 / 2);
}

std::vector<Build> every_build() {
    std::vector<Build> builds;
    for (int view = 0; view < 2; ++view) {
        for (int scene = 0; scene < 34; ++scene) builds.push_back({scene, view});
    }
    return builds;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryValue, testing::ValuesIn(every_build()),
                         [](const testing::TestParamInfo<Build>& info) {
                             return "Scene" + std::to_string(info.param.scene) +
                                    (info.param.view == 0 ? "Materials" : "DistanceField");
                         });

struct Refusal {
    std::string name;
    Switches switches;
    std::string message;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class ValueNamingNothing : public testing::TestWithParam<Refusal> {};

TEST_P(ValueNamingNothing, StopsTheBuildWithAMessageNamingTheSwitch) {
    ASSERT_TRUE(effect_test::shared_context().ok()) << effect_test::shared_context().error();
    const Refusal& r = GetParam();
    auto built = effect_test::build_fragment(effect_test::fragment_text_with_switches(r.switches));
    ASSERT_FALSE(built.ok());
    EXPECT_NE(built.failure().description.find(r.message), std::string::npos)
        << built.failure().description;
}

const std::string kNoScene = "SDF names no scene";
const std::string kNoView = "SHOW_DISTANCE_FIELD names no view";

INSTANTIATE_TEST_SUITE_P(
    Catalogue, ValueNamingNothing,
    testing::Values(
        Refusal{"SceneOneBeyondTheLast", {.sdf = "34"}, kNoScene},
        Refusal{"SceneBelowTheFirst", {.sdf = "-1"}, kNoScene},
        Refusal{"SceneFarOut", {.sdf = "1000"}, kNoScene},
        Refusal{"SceneOutsideInTheOtherView", {.sdf = "34", .show_distance_field = "1"}, kNoScene},
        // The preprocessor counts an undefined name as 0; the text reads the switches in code
        // too, where the compiler names it.
        Refusal{"SceneByAMisspelledName", {.sdf = "SDF_TORUS82"}, "SDF_TORUS82"},
        Refusal{"ViewByAnUndefinedName", {.show_distance_field = "DISTANCE_VIEW"}, "DISTANCE_VIEW"},
        Refusal{"ViewTwo", {.show_distance_field = "2"}, kNoView},
        Refusal{"ViewMinusOne", {.show_distance_field = "-1"}, kNoView}),
    test_support::CaseName{});

// The catalogue's names stand for their numbers, so a switch may be set by name as well.
TEST(SceneSwitch, TakesACatalogueNameForItsNumber) {
    const effect_test::FragmentProbe by_name(
        "void main() { gl_FragColor = vec4(sdfForeground(probeA.xyz)); }",
        {.sdf = "SDF_HEXAGONAL_CYLINDER"});
    ASSERT_EQ(by_name.error(), "");
    EXPECT_NEAR(by_name.evaluate(0.0f, {0, 1, 0})[0], kSqrt3 / 2 - 1, 1e-6);
}

struct SceneCase {
    std::string name;
    int scene;
    Vec4 point;
    double distance;
    double tolerance = 1e-6;
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

class SceneValue : public testing::TestWithParam<SceneCase> {};

TEST_P(SceneValue, IsTheScenesDistance) {
    const SceneCase& c = GetParam();
    const effect_test::FragmentProbe& probe =
        effect_test::cached_probe("void main() { gl_FragColor = vec4(sdfForeground(probeA.xyz)); }",
                                  {.sdf = std::to_string(c.scene)});
    ASSERT_TRUE(probe.context_ok()) << effect_test::shared_context().error();
    ASSERT_EQ(probe.error(), "");
    EXPECT_NEAR(probe.evaluate(0.0f, c.point)[0], c.distance, c.tolerance);
}

double smooth_min(double d1, double d2, double f) {
    const double t = std::clamp(0.5 - 0.5 * (d2 - d1) / f, 0.0, 1.0);
    return d1 * (1.0 - t) + d2 * t - f * t * (1.0 - t);
}

// Scenes 17 to 22 combine the capped cylinder of radius 0.75 and half height 1 with the torus of
// radii 0.75 and 0.4. At the origin the cylinder is 0.75 deep and the torus 0.35 away; at
// (1.1, 0, 0) the cylinder is 0.35 away and the torus 0.05 deep.
const double kCylinderAtOrigin = -0.75, kTorusAtOrigin = 0.35;
const double kCylinderAt11 = 0.35, kTorusAt11 = -0.05;

// The round box of scenes 2, 29 and 30, half extents (0.375, 0.5, 0.75) grown by 0.125.
double round_box(double x, double y, double z) {
    const double d[] = {std::abs(x) - 0.375, std::abs(y) - 0.5, std::abs(z) - 0.75};
    double outside = 0.0;
    for (double c : d) outside += std::max(c, 0.0) * std::max(c, 0.0);
    return std::sqrt(outside) + std::min(std::max({d[0], d[1], d[2]}), 0.0) - 0.125;
}

// Scene 29 turns the slice at height z by z radians before the box sees it.
double twisted_box(double x, double y, double z) {
    return round_box(std::cos(z) * x - std::sin(z) * y, std::sin(z) * x + std::cos(z) * y, z);
}

// Scene 30 turns (x, z) by 0.25 z and hands the box (x', z', y).
double bent_box(double x, double y, double z) {
    const double a = 0.25 * z;
    return round_box(std::cos(a) * x - std::sin(a) * z, std::sin(a) * x + std::cos(a) * z, y);
}

// Scene 32's faces: the plane through 0.2 along (3, 5, 1) / sqrt35, met along the star's axis.
const double kStarFaceAlongZ = 1.0 / std::sqrt(35.0);

INSTANTIATE_TEST_SUITE_P(
    Catalogue, SceneValue,
    testing::Values(
        SceneCase{"Sphere0IsRadius1", 0, {0, 0, 3}, 2.0},
        SceneCase{"Box1HalfExtentsAlongX", 1, {1.5, 0, 0}, 1.0},
        SceneCase{"Box1CentreIsHalfExtentXDeep", 1, {0, 0, 0}, -0.5},
        SceneCase{"RoundBox2Centre", 2, {0, 0, 0}, -0.5},
        SceneCase{"RoundBox2RoundedEdge", 2, {1.375, 1.5, 0}, kSqrt2 - 0.125},
        SceneCase{"Tetrahedron3Radius1", 3, {1, 1, 1}, 2 / kSqrt3},
        SceneCase{"Cube4Radius1", 4, {2, 2, 0}, 1.0},
        SceneCase{"Octahedron5RadiusHalf", 5, {1, 0, 0}, 1 / kSqrt3 - 0.5},
        SceneCase{"Dodecahedron6Radius075", 6, {0, 0, 0}, -0.75},
        SceneCase{"Icosahedron7Radius075", 7, {0, 0, 0}, -0.75},
        SceneCase{"Torus8RadiiOneAndPoint4", 8, {0, 0, 0}, 0.6},
        SceneCase{"Cylinder9RunsWithoutEnd", 9, {2, 0, 50}, 1.0},
        // Half-angle 45 degrees: the axis lies 0.5 sin 45 degrees from the surface.
        SceneCase{"Cone10AboveApex", 10, {0, 0, 0.5}, 0.5 / kSqrt2},
        SceneCase{"Cone10BelowApex", 10, {0, 0, -0.5}, -0.5 / kSqrt2},
        SceneCase{"Ellipsoid11", 11, {3, 0, 0}, 0.75},
        SceneCase{"CappedCylinder12", 12, {1.75, 0, 2}, kSqrt2},
        SceneCase{"CappedCone13CapLiesQuarterBelowApex", 13, {0, 0, 0}, 0.25},
        SceneCase{"CappedCone13MeetsGroundAtRadius1", 13, {1, 0, -1}, 0.0},
        SceneCase{"CappedCone13SideAsCone10", 13, {1.5, 0, -1}, 0.5 / kSqrt2},
        SceneCase{"Capsule14", 14, {3, 1, 0}, std::sqrt(5.0) - 0.5},
        SceneCase{"Torus82Scene15", 15, {1.25, 0, 0}, 0.1},
        SceneCase{"Torus88Scene16", 16, {1.3456, 0, 0}, 0.0},
        SceneCase{"Union17AtOrigin", 17, {0, 0, 0}, std::min(kCylinderAtOrigin, kTorusAtOrigin)},
        SceneCase{"Union17At11", 17, {1.1, 0, 0}, std::min(kCylinderAt11, kTorusAt11)},
        SceneCase{"Intersection18AtOrigin", 18, {0, 0, 0}, 0.35},
        SceneCase{"Intersection18At11", 18, {1.1, 0, 0}, 0.35},
        SceneCase{"Difference19AtOrigin", 19, {0, 0, 0}, -0.35},
        SceneCase{"Difference19At11", 19, {1.1, 0, 0}, 0.35},
        SceneCase{"SmoothUnion20AtOriginFarApart", 20, {0, 0, 0}, -0.75},
        // t = 0.9: 0.1 * 0.35 + 0.9 * -0.05 - 0.5 * 0.09, below the plain union's -0.05.
        SceneCase{"SmoothUnion20At11BelowTheUnion", 20, {1.1, 0, 0}, -0.055},
        SceneCase{"SmoothIntersection21AtOriginAsIntersection",
                  21,
                  {0, 0, 0},
                  -smooth_min(-kCylinderAtOrigin, -kTorusAtOrigin, 0.5)},
        SceneCase{"SmoothIntersection21At11AboveTheIntersection",
                  21,
                  {1.1, 0, 0},
                  -smooth_min(-kCylinderAt11, -kTorusAt11, 0.5)},
        SceneCase{"SmoothDifference22AtOriginAboveTheDifference",
                  22,
                  {0, 0, 0},
                  -smooth_min(-kCylinderAtOrigin, kTorusAtOrigin, 0.5)},
        SceneCase{"SmoothDifference22At11AboveTheDifference",
                  22,
                  {1.1, 0, 0},
                  -smooth_min(-kCylinderAt11, kTorusAt11, 0.5)},
        SceneCase{"UnionCapsules23AtOrigin", 23, {0, 0, 0}, -0.25},
        SceneCase{"UnionCapsules23BesideTwoEnds", 23, {1, 1, 0}, 0.75},
        SceneCase{"PipeCylinders24WhereTheCylindersCross", 24, {0.75, 0, 0}, -0.25},
        SceneCase{"PipeCylinders24AtOrigin", 24, {0, 0, 0}, 0.5},
        SceneCase{"PolarCylinders25OnASpokesAxis", 25, {1.1, 0, 0}, -0.5},
        // Folded to 30 degrees either side: 1.1 sin 30 degrees from the nearest spoke's axis.
        SceneCase{"PolarCylinders25BetweenTwoSpokes", 25, {0, 1.1, 0}, 0.05},
        SceneCase{"PolarCylinders25AboveASpoke", 25, {1, 0, 1}, 0.5},
        SceneCase{"PolarCylinders25OnTheSpokeAt240Degrees",
                  25,
                  {-0.5f, static_cast<float>(-0.5 * kSqrt3), 0.3f},
                  0.3 - 0.5},
        SceneCase{"TriangularCylinder26", 26, {0, 1, 0}, 1 - 1 / kSqrt3},
        SceneCase{"HexagonalCylinder27", 27, {1, 0, 5}, 0.0},
        SceneCase{"Twist29DeeperThanTheUnwarpedBox",
                  29,
                  {0.45, 0, 0.5},
                  twisted_box(0.45f, 0, 0.5),
                  2e-6},
        SceneCase{"Twist29OffAxis", 29, {0.2, 0.55, -0.6}, twisted_box(0.2f, 0.55f, -0.6f), 2e-6},
        SceneCase{"Bend30AtZeroHandsYLast", 30, {1, 2, 0}, round_box(1, 0, 2)},
        SceneCase{"Bend30Bent", 30, {0.3, 0.2, 1.0}, bent_box(0.3f, 0.2f, 1.0), 2e-6},
        SceneCase{"BoxMinusCylinders31SquareHoleCentre", 31, {0, 0, 0}, 0.5},
        SceneCase{"BoxMinusCylinders31RoundHoleCentre", 31, {1.5, 0, 0}, 0.5},
        SceneCase{"BoxMinusCylinders31HexagonalHoleCentre", 31, {-1.5, 0, 0}, 0.5},
        SceneCase{"BoxMinusCylinders31PlateBetweenHoles", 31, {0.75, 0, 0}, -0.25},
        // Where the square hole's wall x = 0.5 meets the plate's face y = 0.625 both distances
        // are 0, and the rounding with r = 0.0625 leaves the corner r (sqrt2 - 1) outside.
        SceneCase{
            "BoxMinusCylinders31RoundedInnerEdge", 31, {0.5, 0.625, 0}, 0.0625 * (kSqrt2 - 1)},
        SceneCase{"Star32InsideTheUpperPoint", 32, {0, 0, 1}, kStarFaceAlongZ - 0.2},
        SceneCase{"Star32JustBeyondItsTip", 32, {0, 0, 1.2}, 1.2 * kStarFaceAlongZ - 0.2},
        // The next point, 72 degrees on from +z toward +x, folds onto the upper one.
        SceneCase{
            "Star32NextPointFoldsOntoTheFirst",
            32,
            {static_cast<float>(std::sin(0.4 * kPi)), 0, static_cast<float>(std::cos(0.4 * kPi))},
            kStarFaceAlongZ - 0.2},
        // Mirrored: (3 * 0.2 + 1) / sqrt35 and (5 * 0.1 + 0.5) / sqrt35 along the face normal.
        SceneCase{"Star32MirroredInX", 32, {-0.2, 0, 1}, 1.6 * kStarFaceAlongZ - 0.2, 2e-6},
        SceneCase{"Star32MirroredInY", 32, {0, -0.1, 0.5}, 1.0 * kStarFaceAlongZ - 0.2},
        SceneCase{"Hammer33InsideTheHandle", 33, {0, 0, 0}, -0.1},
        SceneCase{"Hammer33CentreOfTheHead", 33, {0, 0, 0.6}, -0.25},
        SceneCase{"Hammer33OnTheRingsCore", 33, {0.13, 0, -0.8}, -0.02}),
    test_support::CaseName{});

// The rounded figures of the scenes whose values the table works out.
TEST(SceneFigures, WorkedValuesMatchTheirRoundedFigures) {
    EXPECT_NEAR(twisted_box(0.45, 0, 0.5), -0.105, 5e-4);
    EXPECT_NEAR(round_box(0.45, 0, 0.5), -0.05, 1e-12);
    EXPECT_NEAR(kStarFaceAlongZ - 0.2, -0.031, 5e-4);
    EXPECT_NEAR(1.2 * kStarFaceAlongZ - 0.2, 0.003, 5e-4);
    EXPECT_NEAR(smooth_min(kCylinderAt11, kTorusAt11, 0.5), -0.055, 1e-12);
}

}  // namespace
