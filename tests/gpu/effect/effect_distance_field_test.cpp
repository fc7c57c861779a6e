// The distance-field view (the fragment text built with SHOW_DISTANCE_FIELD 1): the contour colour
// at one point and averaged over a pixel's footprint, the footprint at the ground's rim, the
// checkerboard and the lighting of both materials in this view, and a whole picture of it. At
// time 0 the built-in scene is the plain sphere of radius 2, so the foreground's distance is
// |p| - 2 everywhere; the expected colours are worked out here from the view's definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/gpu/effect/effect_gl.h"
#include "tests/gpu/effect/effect_probe.h"
#include "tests/gpu/effect/effect_reference.h"
#include "tests/support/case_name.h"

namespace {

using effect_test::Vec4;
namespace ref = effect_reference;

const effect_test::Switches kView{.show_distance_field = "1"};

using Colour = std::array<double, 3>;

Colour operator+(Colour a, Colour b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Colour operator*(double s, Colour c) { return {s * c[0], s * c[1], s * c[2]}; }

// GLSL's mod: the remainder takes the divisor's sign.
double glsl_mod(double x, double y) { return x - y * std::floor(x / y); }

// Bands that decay by 0.1875 per whole unit from blue (0.125, 0.125, 0.625) toward olive
// (0.625, 0.625, 0.125), darkened to black by a Gaussian of width 0.02 around whole distances.
Colour contour(double d) {
    const double band = std::exp(-0.1875 * std::floor(d));
    const Colour far{0.625, 0.625, 0.125}, near{0.125, 0.125, 0.625};
    const Colour banded = (1.0 - band) * far + band * near;
    const double x = glsl_mod(d + 0.5, 1.0) - 0.5;
    return (1.0 - std::exp(-(x / 0.02) * (x / 0.02))) * banded;
}

double foreground(ref::Vec3 p) { return ref::length(p) - 2.0; }

// The grid from p toward its neighbours by the fractions 0, 1 / nx, ... (nx - 1) / nx and the same
// in y, averaged.
Colour footprint_mean(ref::Vec3 p, ref::Vec3 dx, ref::Vec3 dy, int nx, int ny) {
    Colour sum{};
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            sum = sum + contour(foreground(p + (double(i) / nx) * dx + (double(j) / ny) * dy));
        }
    }
    return (1.0 / (nx * ny)) * sum;
}

double largest_difference(const Colour& a, const Colour& b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

void expect_colour(const Vec4& actual, const Colour& expected, double tolerance) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

Vec4 vec4(ref::Vec3 v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z), 0.0f};
}
ref::Vec3 as_vec3(const Vec4& v) { return {v[0], v[1], v[2]}; }

const effect_test::FragmentProbe& probe(const char* probe_main) {
    const effect_test::FragmentProbe& built = effect_test::cached_probe(probe_main, kView);
    EXPECT_TRUE(built.context_ok()) << effect_test::shared_context().error();
    EXPECT_EQ(built.error(), "");
    return built;
}

const char* const kOnePoint =
    "void main() { gl_FragColor = vec4(sampleTexture(probeA.xyz), 0.0); }";
const char* const kFootprint =
    "void main() { gl_FragColor = vec4(sampleTexture(probeA.xyz, probeB.xyz, probeC.xyz), 0.0); }";

// Near a whole distance the line's weight changes by up to 43 per unit of distance (the steepest
// slope of exp(-(x / 0.02)^2)), so the float error of |p| near 3 (2.4e-7) moves a colour by up
// to about 7e-6 there; flat bands keep single precision.
constexpr double kNearLine = 1e-5;
constexpr double kFlat = 1e-6;

struct OnePointCase {
    std::string name;
    double distance;
    double tolerance;
};

void PrintTo(const OnePointCase& c, std::ostream* os) { *os << c.name; }

class OnePointColour : public testing::TestWithParam<OnePointCase> {};

// The point (2 + d, 0, 0), as a float, lies d from the sphere.
TEST_P(OnePointColour, FollowsTheBandsAndLines) {
    const OnePointCase& c = GetParam();
    const float x = static_cast<float>(2.0 + c.distance);
    expect_colour(probe(kOnePoint).evaluate(0.0f, {x, 0, 0}), contour(x - 2.0), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    DistanceField, OnePointColour,
    testing::Values(OnePointCase{"WholeDistanceOneIsBlack", 1.0, kFlat},
                    OnePointCase{"WholeDistanceThreeIsBlack", 3.0, kFlat},
                    OnePointCase{"SurfaceItselfIsBlack", 0.0, kFlat},
                    OnePointCase{"MiddleOfFirstBandIsPureBlue", 0.5, kFlat},
                    OnePointCase{"ThirdBandTurnsTowardOlive", 2.5, kFlat},
                    OnePointCase{"EleventhBandMostlyOlive", 10.5, kFlat},
                    OnePointCase{"InsideBeyondBlue", -0.5, kFlat},
                    OnePointCase{"DeeperInsideRedAndGreenNegative", -1.5, kFlat},
                    OnePointCase{"LineWeightOneOverEAtPoint02", 0.02, kNearLine}),
    test_support::CaseName{});

TEST(OnePointColourFigures, WorkedColoursMatchTheirRoundedFigures) {
    const struct {
        double d;
        Colour figure;
    } figures[] = {{1.0, {0, 0, 0}},
                   {0.5, {0.125, 0.125, 0.625}},
                   {2.5, {0.281, 0.281, 0.469}},
                   {10.5, {0.548, 0.548, 0.202}},
                   {-0.5, {0.022, 0.022, 0.728}},
                   {0.02, {0.079, 0.079, 0.395}}};
    for (const auto& f : figures)
        EXPECT_LT(largest_difference(contour(f.d), f.figure), 5e-4) << f.d;
    EXPECT_LT(contour(-1.5)[0], 0.0);
}

struct CountCase {
    std::string name;
    float length;  // of the footprint vector, along +x
    int samples;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

// From 0.96875 beyond the sphere (x = 2.96875, exact in float, as is every sum with the lengths
// below), toward and across the line at distance 1, so that each count averages other colours.
const ref::Vec3 kNearLinePoint{2.96875, 0, 0};

class SampleCount : public testing::TestWithParam<CountCase> {};

TEST_P(SampleCount, OnEitherAxisFollowsTheFootprintsLength) {
    const CountCase& c = GetParam();
    const ref::Vec3 along{c.length, 0, 0}, none{};
    const Colour expected = footprint_mean(kNearLinePoint, along, none, c.samples, 1);
    if (c.length > 0.0f) {
        // The neighbouring counts average other colours, so the table tells them apart.
        for (int other : {c.samples - 1, c.samples + 1}) {
            if (other < 1) continue;
            ASSERT_GT(
                largest_difference(footprint_mean(kNearLinePoint, along, none, other, 1), expected),
                20 * kNearLine)
                << other;
        }
    }
    const Vec4 p = vec4(kNearLinePoint), moved = vec4(kNearLinePoint + along);
    expect_colour(probe(kFootprint).evaluate(0.0f, p, moved, p), expected, kNearLine);
    expect_colour(probe(kFootprint).evaluate(0.0f, p, p, moved), expected, kNearLine);
}

// One sample below 1/16 world unit and one more for each further 1/16, up to 16 from 15/16 on.
INSTANTIATE_TEST_SUITE_P(DistanceField, SampleCount,
                         testing::Values(CountCase{"NoFootprintOneSample", 0.0f, 1},
                                         CountCase{"BelowASixteenthOneSample", 0.05f, 1},
                                         CountCase{"ExactlyASixteenthTwoSamples", 0.0625f, 2},
                                         CountCase{"HalfAUnitNineSamples", 0.5f, 9},
                                         CountCase{"FifteenSixteenthsReachesTheCap", 0.9375f, 16},
                                         CountCase{"FiveUnitsStayAtTheCap", 5.0f, 16}),
                         test_support::CaseName{});

// 16 / 8 = 2 and 16 / 4 = 4 sixteenths: 3 by 5 samples over the parallelogram.
TEST(SampleGrid, SpansBothFootprintVectors) {
    const ref::Vec3 dx{0.125, 0, 0}, dy{0, 0.25, 0};
    const Colour expected = footprint_mean(kNearLinePoint, dx, dy, 3, 5);
    for (const auto& [nx, ny] : {std::pair{2, 5}, {4, 5}, {3, 4}, {3, 6}, {5, 3}}) {
        ASSERT_GT(largest_difference(footprint_mean(kNearLinePoint, dx, dy, nx, ny), expected),
                  20 * kNearLine)
            << nx << " by " << ny;
    }
    expect_colour(probe(kFootprint)
                      .evaluate(0.0f, vec4(kNearLinePoint), vec4(kNearLinePoint + dx),
                                vec4(kNearLinePoint + dy)),
                  expected, kNearLine);
}

TEST(SampleGrid, OneSampleEachWayIsTheOnePointColour) {
    const struct {
        ref::Vec3 point, dx, dy;
    } cases[] = {{kNearLinePoint, {0.05, 0, 0}, {0, 0.03, 0}},
                 {{1.25, 0.75, -0.5}, {-0.04, 0.02, 0}, {0.01, 0.05, 0}},
                 {{30, 30, -1}, {0, -0.06, 0}, {0.06, 0, 0}}};
    for (const auto& c : cases) {
        const Vec4 one = probe(kOnePoint).evaluate(0.0f, vec4(c.point));
        const Vec4 grid =
            probe(kFootprint)
                .evaluate(0.0f, vec4(c.point), vec4(c.point + c.dx), vec4(c.point + c.dy));
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(grid[i], one[i]) << c.point.x;
        expect_colour(one, contour(foreground(as_vec3(vec4(c.point)))), kNearLine);
    }
}

struct RimCase {
    std::string name;
    Vec4 delta;
    bool kept;
};

void PrintTo(const RimCase& c, std::ostream* os) { *os << c.name; }

class GroundFootprint : public testing::TestWithParam<RimCase> {};

TEST_P(GroundFootprint, KeepsOnlyVectorsAlongTheGround) {
    const RimCase& c = GetParam();
    const Vec4 result =
        probe("void main() { gl_FragColor = vec4(groundFootprint(probeA.xyz), 0.0); }")
            .evaluate(0.0f, c.delta);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(result[i], c.kept ? c.delta[i] : 0.0f) << i;
}

const float kInfinity = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();

// Two ground hits lie within Epsilon above the plane z = -1.
INSTANTIATE_TEST_SUITE_P(
    DistanceField, GroundFootprint,
    testing::Values(RimCase{"NeighbourOnTheGround", {0.3f, -0.2f, 0}, true},
                    RimCase{"NeighbourHitWithinEpsilon", {0.3f, 0.2f, 0.0009f}, true},
                    RimCase{"FarGroundCoversMany", {0, 300, -0.0009f}, true},
                    RimCase{"NeighbourOnTheForeground", {0.1f, 0.1f, 0.5f}, false},
                    RimCase{"NeighbourThatMissedFarBelow", {40, 900, -28.8f}, false},
                    RimCase{"BeyondAnyTrace", {1000, 1000, 0}, false},
                    RimCase{"Infinite", {kInfinity, 0, 0}, false},
                    RimCase{"NotANumber", {kNan, kNan, kNan}, false}),
    test_support::CaseName{});

// Light comes from (-1, -1, 1) / sqrt3; the ground's diffuse, specular and shininess are the
// material view's, the foreground's are the view's own (and the grey highlight chosen for it).
const ref::Vec3 kTowardLight = ref::normalize({-1, -1, 1});

struct Lighting {
    Colour diffuse, specular;
    double shininess;
};
const Lighting kGroundLighting{{0.5, 1.0, 1.0}, {0.9, 0.9, 0.1}, 8.0};
const Lighting kCheckerLighting{{0.2, 0.2, 0.2}, {0.5, 0.5, 0.5}, 10.0};

// ((0.1 + diffuse max(N.L, 0) + specular max(R.L, 0)^shininess) shadow + ambient) occlusion.
Colour shaded(ref::Vec3 point, ref::Vec3 normal, ref::Vec3 eye, const Lighting& m, double shadow,
              const Colour& ambient) {
    const ref::Vec3 view = ref::normalize(point - eye);
    const ref::Vec3 reflected = view - (2.0 * ref::dot(normal, view)) * normal;
    const double lit = std::max(ref::dot(normal, kTowardLight), 0.0);
    const double highlight =
        std::pow(std::max(ref::dot(reflected, kTowardLight), 0.0), m.shininess);
    const Colour sum = Colour{0.1, 0.1, 0.1} + lit * m.diffuse + highlight * m.specular;
    const double occlusion =
        ref::ambient_occlusion(point, normal, 0.0, effect_test::occlusion_samples_on_gpu());
    return occlusion * (shadow * sum + ambient);
}

const Colour kLightCell{0.6, 0.6, 0.6}, kDarkCell{0.2, 0.2, 0.2};

const char* const kShadeWithShadow = R"(void main() {
    gl_FragColor = vec4(shade(probeA.xyz, probeB.xyz, probeC.xyz, probeA.w), shadow(probeA.xyz));
})";

struct CheckerCase {
    std::string name;
    ref::Vec3 point;
    Colour cell;
};

void PrintTo(const CheckerCase& c, std::ostream* os) { *os << c.name; }

class Checkerboard : public testing::TestWithParam<CheckerCase> {};

// Deep in the sphere the way to the light is blocked at once: the colour is the cell's ambient
// colour times the occlusion, which these points keep above 0 through samples that leave the
// sphere upward.
TEST_P(Checkerboard, CellsOfHalfAUnitAlternate) {
    const CheckerCase& c = GetParam();
    const ref::Vec3 up{0, 0, 1}, eye{5, -5, 3};
    const Vec4 result = probe(kShadeWithShadow)
                            .evaluate(0.0f,
                                      {static_cast<float>(c.point.x), static_cast<float>(c.point.y),
                                       static_cast<float>(c.point.z), 1.0f},
                                      vec4(up), vec4(eye));
    ASSERT_EQ(result[3], 0.0f) << "the point is not in full shadow";
    const double occlusion =
        ref::ambient_occlusion(c.point, up, 0.0, effect_test::occlusion_samples_on_gpu());
    ASSERT_GT(occlusion, 0.05) << "the occlusion hides the cell's colour";
    expect_colour(result, shaded(c.point, up, eye, kCheckerLighting, 0.0, c.cell), kFlat);
}

INSTANTIATE_TEST_SUITE_P(
    DistanceField, Checkerboard,
    testing::Values(CheckerCase{"CellAtOriginIsLight", {0.25, 0.25, 0.25}, kLightCell},
                    CheckerCase{"TwoCellsDownAtGroundLevelIsLight", {0.25, 0.25, -1.0}, kLightCell},
                    CheckerCase{"NextCellAlongXIsDark", {0.75, 0.25, 0.25}, kDarkCell},
                    CheckerCase{"NegativeCellNumberIsDark", {-0.25, 0.25, 0.25}, kDarkCell}),
    test_support::CaseName{});

struct LitCase {
    std::string name;
    ref::Vec3 eye;
    float material;
};

void PrintTo(const LitCase& c, std::ostream* os) { *os << c.name; }

class LitInTheView : public testing::TestWithParam<LitCase> {};

// Open ground at (30, 30, -1), fully lit. In a one-pixel draw the derivatives vanish, so the
// ground's ambient colour is the contour colour of the point itself; the point lies in a light
// cell (60 + 60 - 2 is even).
TEST_P(LitInTheView, AddsTheViewsAmbientToTheLitSum) {
    const LitCase& c = GetParam();
    const ref::Vec3 point{30, 30, -1}, up{0, 0, 1};
    const Vec4 result =
        probe(kShadeWithShadow).evaluate(0.0f, {30, 30, -1, c.material}, vec4(up), vec4(c.eye));
    ASSERT_EQ(result[3], 1.0f) << "the point is not fully lit";
    const Colour expected =
        c.material == 0.0f
            ? shaded(point, up, c.eye, kGroundLighting, 1.0, contour(foreground(point)))
            : shaded(point, up, c.eye, kCheckerLighting, 1.0, kLightCell);
    expect_colour(result, expected, 5e-6);
}

// From (33, 33, 2) the ground reflects the view straight at the light: a full highlight.
INSTANTIATE_TEST_SUITE_P(DistanceField, LitInTheView,
                         testing::Values(LitCase{"GroundFullHighlight", {33, 33, 2}, 0.0f},
                                         LitCase{"GroundNoHighlight", {27, 27, 2}, 0.0f},
                                         LitCase{"CheckerFullGreyHighlight", {33, 33, 2}, 1.0f},
                                         LitCase{"CheckerPartHighlight", {34, 32, 1.5}, 1.0f},
                                         LitCase{"CheckerNoHighlight", {27, 27, 2}, 1.0f}),
                         test_support::CaseName{});

// The ground's footprint comes from the change of the hit point to the next pixel: with points
// 0.1 apart in window x and 0.2 in window y, 2 by 4 samples.
TEST(GroundAmbient, AveragesOverTheFootprintToTheNextPixels) {
    const effect_test::FragmentProbe& ramp = probe(R"(void main() {
    vec3 point = probeA.xyz + vec3(probeB.xy * floor(gl_FragCoord.xy), 0.0);
    gl_FragColor = vec4(shade(point, vec3(0.0, 0.0, 1.0), probeC.xyz, 0.0), 0.0);
})");
    const std::vector<Vec4> pixels = ramp.run(
        4, 4,
        {{"probeA", 4, {30, 30, -1}}, {"probeB", 4, {0.1f, 0.2f}}, {"probeC", 4, {27, 27, 2}}});
    // Each pixel's point, as the float arithmetic gives it; the neighbours' within its 2 by 2.
    const auto point_at = [](int x, int y) {
        return ref::Vec3{30.0f + 0.1f * static_cast<float>(x), 30.0f + 0.2f * static_cast<float>(y),
                         -1.0};
    };
    // Within a band the colour is flat; the pixels whose footprint reaches the line at
    // distance 41 tell the footprint's average from the point's own colour.
    int telling = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const int x0 = x & ~1, y0 = y & ~1;
            const ref::Vec3 dx = point_at(x0 + 1, y0) - point_at(x0, y0);
            const ref::Vec3 dy = point_at(x0, y0 + 1) - point_at(x0, y0);
            const ref::Vec3 p = point_at(x, y);
            const Colour ambient = footprint_mean(p, dx, dy, 2, 4);
            telling += largest_difference(ambient, contour(foreground(p))) > 20 * 5e-5 ? 1 : 0;
            // World positions near 30 carry float errors of 2e-6, which the lines' slope turns
            // into up to 5e-5 of a colour.
            expect_colour(pixels[y * 4 + x],
                          shaded(p, {0, 0, 1}, {27, 27, 2}, kGroundLighting, 1.0, ambient), 5e-5);
        }
    }
    EXPECT_GE(telling, 2);
}

// The whole picture of the view at 4:3, where the ground reaches the miss band, drawn with an
// all-black logo so that every pixel shows the scene: finite everywhere, black in the band, grey
// on the foreground (the checkerboard, its highlight and the fog all are), and never negative.
TEST(DistanceFieldPicture, IsFiniteGreyOnTheForegroundAndBlackInTheBand) {
    ASSERT_TRUE(effect_test::shared_context().ok()) << effect_test::shared_context().error();
    constexpr int kWidth = 160, kHeight = 120;
    constexpr float kTime = 2.0f;
    auto built = effect_test::build_fragment(effect_test::fragment_text_with_switches(kView));
    ASSERT_TRUE(built.ok()) << built.failure().description;
    const effect_test::Quad quad;
    const gl::Texture2d logo =
        effect_test::make_logo_texture({{0, 0, effect_test::kLogoWidth, effect_test::kLogoHeight}});
    const effect_test::RenderTarget target(kWidth, kHeight, effect_test::TargetFormat::Float);
    const std::vector<effect_test::Uniform> uniforms = {
        {"iGlobalTime", 1, {kTime}}, {"iResolution", 2, {float(kWidth), float(kHeight)}}};
    effect_test::draw_effect(quad, built.value(), target, uniforms, &logo);
    const std::vector<float> picture = target.read_floats();
    const std::vector<Vec4> hits = probe(R"(void main() {
    vec3 origin;
    vec3 direction;
    getRay(gl_FragCoord.xy, origin, direction);
    gl_FragColor = vec4(intersect(origin, direction), 0.0, 0.0);
})")
                                       .run(kWidth, kHeight, uniforms);
    int ground = 0, fg = 0, missed = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const float* p = &picture[static_cast<std::size_t>(i) * 4];
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(std::isfinite(p[k])) << "pixel " << i;
        if (hits[i][0] >= ref::kMaxT) {
            ASSERT_TRUE(p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f && p[3] == 1.0f) << i;
            ++missed;
            continue;
        }
        ASSERT_EQ(p[3], 2.0f) << "pixel " << i;
        ASSERT_TRUE(p[0] >= 0.0f && p[1] >= 0.0f && p[2] >= 0.0f) << "pixel " << i;
        if (hits[i][1] == 1.0f) {
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2] && p[0] > 0.0f) << "pixel " << i;
            ++fg;
        } else {
            ++ground;
        }
    }
    EXPECT_GT(missed, kWidth * kHeight / 10);
    EXPECT_GT(fg, kWidth * kHeight / 10);
    EXPECT_GT(ground, kWidth * kHeight / 3);
}

}  // namespace
