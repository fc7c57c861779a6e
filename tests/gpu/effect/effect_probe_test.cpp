// The fragment stage's functions, one table of cases per function, evaluated on the GPU in the
// embedded fragment text (only `main` replaced) and compared with values worked out from the
// effect's definitions.
#include "tests/gpu/effect/effect_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "tests/gpu/effect/effect_reference.h"
#include "tests/support/case_name.h"

namespace {

using effect_test::FragmentProbe;
using effect_test::occlusion_samples_on_gpu;
using effect_test::Vec4;
namespace ref = effect_reference;

// Times go to the GPU as floats, so this float pi builds them (5 * kPi, for instance); worked
// values that need the exact angle use ref::kPi in double.
constexpr float kPi = static_cast<float>(ref::kPi);
const double kSqrt2 = std::sqrt(2.0);
const double kSqrt3 = std::sqrt(3.0);

// Failure messages name the case instead of dumping its bytes.
template <typename Case>
requires requires(const Case& c) { c.name; }
// Found by argument-dependent lookup, since every case type lives in this same anonymous
// namespace; the requires clause limits it to types with a name member.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Narrows a double vector to the float uniform form. w fills the fourth component, which several
// probes read as a separate scalar input, such as an angle, a seed, a material or a bound of t.
Vec4 vec4(ref::Vec3 v, double w = 0.0) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z),
            static_cast<float>(w)};
}

// One probe program per function, built once for all its cases.
template <typename Case>
class ProbeTest : public testing::TestWithParam<Case> {
  protected:
    // Called from each suite's SetUpTestSuite. probe_ is static per instantiation, so each case
    // type owns one probe, and two suites with the same case type would share it.
    static void build(const char* probe_main) {
        probe_ = std::make_unique<FragmentProbe>(probe_main);
    }
    // Drops the probe after the suite's last test, so the next suite starts from its own build.
    static void TearDownTestSuite() { probe_.reset(); }

    // Every case first checks the display and the build, and requires the build's error text to be
    // empty, so a broken build reports that text in each case instead of wrong numbers.
    void SetUp() override {
        ASSERT_TRUE(probe_->context_ok()) << effect_test::shared_context().error();
        ASSERT_EQ(probe_->error(), "");
    }
    // Valid only between the suite's SetUpTestSuite and TearDownTestSuite.
    static const FragmentProbe& probe() { return *probe_; }

  private:
    static inline std::unique_ptr<FragmentProbe> probe_;
};

// Only the first three components are compared; the result's fourth is ignored.
void expect_near_vec3(const Vec4& actual, ref::Vec3 expected, double tolerance) {
    EXPECT_NEAR(actual[0], expected.x, tolerance);
    EXPECT_NEAR(actual[1], expected.y, tolerance);
    EXPECT_NEAR(actual[2], expected.z, tolerance);
}

// distance is checked within tolerance; material is compared exactly, as the scene gives only 0
// for ground or 1 for sphere.
struct SdfCase {
    std::string name;
    ref::Vec3 point;
    float time;
    double distance;
    double material;
    double tolerance;
};

// At 5 pi seconds the three coefficients of the displacement are 1, 10 and 10 together.
double displaced_at_5pi(ref::Vec3 p) {
    // Here cos(1.2 t) = cos 6 pi = 1, 10 |sin 1.5 pi| = 10 and 10 |cos pi| = 10, so this is
    // scene's sphere term with those coefficients filled in; the ground is left out.
    return ref::length(p) - 2.0 +
           0.3 * std::atan(p.x) * std::atan(10.0 * p.y) * std::atan(10.0 * p.z);
}

class SdfTest : public ProbeTest<SdfCase> {
  protected:
    static void SetUpTestSuite() {
        // sdf gives a pair, read back as result[0] for the distance and result[1] for the
        // material.
        build("void main() { gl_FragColor = vec4(sdf(probeA.xyz), 0.0, 0.0); }");
    }
};

TEST_P(SdfTest, GivesDistanceAndMaterial) {
    const SdfCase& c = GetParam();
    // The point rides in probeA; probes b and c stay zero.
    const Vec4 result = probe().evaluate(c.time, vec4(c.point));
    EXPECT_NEAR(result[0], c.distance, c.tolerance);
    EXPECT_EQ(result[1], c.material);
}

// Ties follow scene's ground <= sphere rule: at (3, 0, 0) the ground z + 1 and the sphere |p| - 2
// are both 1, and the displacement vanishes at any time because atan(b * 0) is 0. At (1, 1, 1) at
// time 0 the y coefficient 10 |sin 0| is 0, leaving sqrt3 - 2 = -0.268.
INSTANTIATE_TEST_SUITE_P(
    Scene, SdfTest,
    testing::Values(
        SdfCase{"TieOfGroundAndSphereAt300GoesToGround", {3, 0, 0}, 0.0f, 1.0, 0.0, 1e-6},
        SdfCase{"TieAt300StaysGroundAt5Pi", {3, 0, 0}, 5 * kPi, 1.0, 0.0, 1e-6},
        SdfCase{"TieBelowGroundInsideSphereGoesToGround", {0, 0, -1.5}, 2.7f, -0.5, 0.0, 1e-6},
        SdfCase{"GroundPlaneInsideSphereIsSphere", {0, 0, -1}, 2.7f, -1.0, 1.0, 1e-6},
        SdfCase{"CoordinatePlaneKeepsRadius2", {2, 0, 0}, 4.1f, 0.0, 1.0, 1e-6},
        SdfCase{"AboveTopIs3FromSphere", {0, 0, 5}, 9.3f, 3.0, 1.0, 1e-6},
        SdfCase{"UndisplacedAtTime0", {1, 1, 1}, 0.0f, kSqrt3 - 2.0, 1.0, 1e-6},
        SdfCase{"DentedOctantAt5Pi", {1, 1, 1}, 5 * kPi, displaced_at_5pi({1, 1, 1}), 1.0, 3e-6},
        SdfCase{"MirroredOctantSwollenAt5Pi",
                {-1, 1, 1},
                5 * kPi,
                displaced_at_5pi({-1, 1, 1}),
                1.0,
                3e-6},
        // At 2 s the x coefficient cos(2.4) is -0.74: the octants' dents and swellings swap.
        SdfCase{"NegativeXCoefficientSwellsAt2",
                {1, 1, 1},
                2.0f,
                ref::scene({1, 1, 1}, 2.0).distance,
                1.0,
                3e-6},
        SdfCase{"NegativeXCoefficientDentsAt2",
                {-1.3, 0.4, 0.7},
                2.0f,
                ref::scene({-1.3, 0.4, 0.7}, 2.0).distance,
                1.0,
                3e-6}),
    test_support::CaseName{});

// Checks the double helper alone against hand figures: 0.3 atan(1) atan(10)^2 = 0.3 * 0.785 *
// 2.164 = 0.510 is added to sqrt3 - 2 = -0.268 for (1, 1, 1) and subtracted for (-1, 1, 1), as
// atan is odd.
TEST_F(SdfTest, WorkedValuesAt5PiMatchTheirRoundedFigures) {
    EXPECT_NEAR(displaced_at_5pi({1, 1, 1}), 0.242, 5e-4);
    EXPECT_NEAR(displaced_at_5pi({-1, 1, 1}), -0.778, 5e-4);
}

// The time products lose about 1e-5 near T + 10 pi = 33.7, which moves the result by as much.
TEST_F(SdfTest, RepeatsAfter10PiSeconds) {
    // The three coefficients repeat every 5 pi / 3, 10 pi / 3 and 5 pi seconds (|sin 0.3 t| has
    // period pi / 0.3), and 10 pi is their least common multiple.
    const ref::Vec3 points[] = {{1.3, -0.7, 0.4}, {-0.5, 1.1, -0.9}, {0.8, 0.9, 1.2}};
    for (const ref::Vec3& p : points) {
        const Vec4 early = probe().evaluate(2.3f, vec4(p));
        const Vec4 late = probe().evaluate(2.3f + 10 * kPi, vec4(p));
        EXPECT_NEAR(early[0], late[0], 5e-5) << p.x << "," << p.y << "," << p.z;
        // The material must not flip between the two times, so it is compared exactly.
        EXPECT_EQ(early[1], late[1]);
    }
}

// width and height go to iResolution; the parameterized cases all put the pixel at the window's
// centre, where the ray is the camera axis.
struct CameraCase {
    std::string name;
    float time;
    float width, height;
    float px, py;  // the pixel centre
};

// The eye and the centre ray from the camera's closed form: eye (3 sqrt3 sin, -3 sqrt3 cos, 3),
// centre direction (-(sqrt3/2) sin, (sqrt3/2) cos, -1/2) of theta = pi/24 + (t mod 2 pi).
double theta_at(double time) {
    // floor keeps the turn in [0, 2 pi) for negative times too; time 1 + 2 pi gives 1 again, plus
    // pi / 24.
    return ref::kPi / 24.0 + (time - 2.0 * ref::kPi * std::floor(time / (2.0 * ref::kPi)));
}

class CameraTest : public ProbeTest<CameraCase> {
  protected:
    static void SetUpTestSuite() {
        // Pixel centres sit at x = 0.5 and 1.5, so column 0 returns the origin and column 1 the
        // direction of the same ray.
        build(R"(void main() {
    vec3 origin;
    vec3 direction;
    getRay(probeA.xy, origin, direction);
    gl_FragColor = vec4(gl_FragCoord.x < 1.0 ? origin : direction, 0.0);
})");
    }
    struct Ray {
        Vec4 origin;
        Vec4 direction;
    };
    static Ray ray(const CameraCase& c) {
        // A 2 x 1 target has one row, so pixels[0] is column 0 and pixels[1] column 1; only
        // probeA.xy carry the pixel centre.
        const auto pixels = probe().run(2, 1,
                                        {{"iGlobalTime", 1, {c.time}},
                                         {"iResolution", 2, {c.width, c.height}},
                                         {"probeA", 4, {c.px, c.py}}});
        return {pixels[0], pixels[1]};
    }
};

TEST_P(CameraTest, EyeCirclesAndCentreRayPointsAtOrigin) {
    const CameraCase& c = GetParam();
    const Ray r = ray(c);
    const double theta = theta_at(c.time);
    // The eye (0, 0, 6) tilted by pi / 3 about x becomes (0, -3 sqrt3, 3), then turns by theta
    // about z; at time 0, theta = pi / 24 gives 3 sqrt3 sin = 0.678 and -3 sqrt3 cos = -5.152.
    expect_near_vec3(r.origin, {3 * kSqrt3 * std::sin(theta), -3 * kSqrt3 * std::cos(theta), 3.0},
                     5e-6);
    expect_near_vec3(r.direction,
                     {-kSqrt3 / 2 * std::sin(theta), kSqrt3 / 2 * std::cos(theta), -0.5}, 2e-6);
    // Six along the centre ray is the world's origin.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.origin[i] + 6.0f * r.direction[i], 0.0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    CentreRay, CameraTest,
    testing::Values(CameraCase{"AtTime0EyeAt0678Minus5152", 0.0f, 1280, 720, 640, 360},
                    CameraCase{"QuarterTurnAtHalfPi", kPi / 2, 1280, 720, 640, 360},
                    CameraCase{"OneTurnLaterSameAsTime1", 1.0f + 2 * kPi, 1280, 720, 640, 360},
                    CameraCase{"AtAnyWindowSizeFourByThree", 3.7f, 640, 480, 320, 240},
                    CameraCase{"AtAnyWindowSizeTall", 5.9f, 300, 900, 150, 450}),
    test_support::CaseName{});

TEST_F(CameraTest, EyeAtTime0IsAtItsRoundedFigures) {
    const Vec4 eye = ray({"", 0.0f, 1280, 720, 640, 360}).origin;
    expect_near_vec3(eye, {0.678, -5.152, 3.0}, 5e-4);
    // A quarter turn swaps the figures: 3 sqrt3 sin(pi / 2 + pi / 24) = 5.152 and -3 sqrt3 cos(pi
    // / 2 + pi / 24) = 0.678.
    const Vec4 quarter = ray({"", kPi / 2, 1280, 720, 640, 360}).origin;
    expect_near_vec3(quarter, {5.152, 0.678, 3.0}, 5e-4);
}

// Off-centre rays: the width sets the scale of both axes, so the corner of a 16:9 window is at
// camera-space (1, 9/16, -1) and nothing is stretched.
TEST_F(CameraTest, CornerRaysUseTheWidthsScale) {
    const struct {
        float width, height, px, py;
    } corners[] = {{1600, 900, 1600, 900}, {1600, 900, 0, 0}, {800, 600, 800, 0}};
    for (const auto& k : corners) {
        // For the last corner x = 2 * 800 / 800 - 1 = 1 and y = (0 - 1) * 600 / 800 = -0.75; the
        // first gives (1, 9/16), the second (-1, -9/16).
        const double x = 2.0 * k.px / k.width - 1.0;
        const double y = (2.0 * k.py / k.height - 1.0) * k.height / k.width;
        const ref::Vec3 expected = ref::camera_to_world(ref::normalize({x, y, -1.0}), 0.8);
        expect_near_vec3(ray({"", 0.8f, k.width, k.height, k.px, k.py}).direction, expected, 2e-6);
    }
}

// Rodrigues' formula needs a unit axis, and every case's axis has length 1, for example 0.6^2 +
// 0.8^2 = 1.
struct RotationCase {
    std::string name;
    ref::Vec3 axis;
    double theta;
    ref::Vec3 vector;
};

// Rodrigues' formula: v cos + (w x v) sin + w (w.v)(1 - cos).
ref::Vec3 rotated(const RotationCase& c) {
    const ref::Vec3 w = c.axis, v = c.vector;
    const ref::Vec3 cross{w.y * v.z - w.z * v.y, w.z * v.x - w.x * v.z, w.x * v.y - w.y * v.x};
    return std::cos(c.theta) * v + std::sin(c.theta) * cross +
           (ref::dot(w, v) * (1.0 - std::cos(c.theta))) * w;
}

class RotationTest : public ProbeTest<RotationCase> {
  protected:
    static void SetUpTestSuite() {
        // getRotation takes the angle first (probeA.w) and the axis second (probeA.xyz); its
        // matrix turns probeB.xyz.
        build(R"(void main() {
    gl_FragColor = vec4(getRotation(probeA.w, probeA.xyz) * probeB.xyz, 0.0);
})");
    }
};

TEST_P(RotationTest, TurnsCounterclockwiseSeenFromAxisTip) {
    const RotationCase& c = GetParam();
    expect_near_vec3(probe().evaluate(0.0f, vec4(c.axis, c.theta), vec4(c.vector)), rotated(c),
                     2e-6);
}

// The sixty-degree case turns (0, 0, 6) into (0, -3 sqrt3, 3), the same tilt camera_to_world gives
// the eye.
INSTANTIATE_TEST_SUITE_P(
    Rotation, RotationTest,
    testing::Values(RotationCase{"QuarterTurnAboutZTakesXToY", {0, 0, 1}, ref::kPi / 2, {1, 0, 0}},
                    RotationCase{"QuarterTurnAboutXTakesYToZ", {1, 0, 0}, ref::kPi / 2, {0, 1, 0}},
                    RotationCase{
                        "SixtyDegreesAboutXTiltsCameraAxis", {1, 0, 0}, ref::kPi / 3, {0, 0, 6}},
                    RotationCase{"SmallTurnAboutZ", {0, 0, 1}, 0.3, {1, 2, 3}},
                    RotationCase{"OneRadianAboutSlantedAxis", {0.6, 0, 0.8}, 1.0, {0, 1, 0.5}}),
    test_support::CaseName{});

struct TraceCase {
    std::string name;
    ref::Vec3 origin;
    ref::Vec3 direction;
    double t_low, t_high;  // the hit's distance lies in [t_low, t_high]
    // Compared exactly; a miss is expected as t = 1024 with material 0.
    double material;
};

// A ray with direction z = -c toward the ground from height h keeps h (1 - c)^n after n whole
// steps; it counts as a hit once that falls below 0.001, which takes 256 steps at c = 0.0320.
ref::Vec3 descending(double c) { return {0.0, -std::sqrt(1.0 - c * c), -c}; }

// From height 4 it stops less than Epsilon above the ground, short of 4 / c.
TraceCase reaching_ground(std::string name, double c) {
    // The ray starts 4 above the ground (z = 3 down to z = -1) and drops c per unit of t, so the
    // plane is at t = 4 / c. Stopping with h < 0.001 left puts t in ((4 - 0.001) / c, 4 / c), and
    // the top bound adds 1e-3 of slack.
    return {std::move(name), {0, -30, 3}, descending(c), (4.0 - 1e-3) / c, 4.0 / c + 1e-3, 0.0};
}

class IntersectTest : public ProbeTest<TraceCase> {
  protected:
    static void SetUpTestSuite() {
        // intersect gives distance and material as a pair.
        build(R"(void main() {
    gl_FragColor = vec4(intersect(probeA.xyz, probeB.xyz), 0.0, 0.0);
})");
    }
};

TEST_P(IntersectTest, GivesDistanceAndMaterialOrMiss) {
    const TraceCase& c = GetParam();
    // Traced at time 0, where the y coefficient 10 |sin 0| is 0 and the sphere has no
    // displacement.
    const Vec4 hit = probe().evaluate(0.0f, vec4(c.origin), vec4(c.direction));
    EXPECT_GE(hit[0], c.t_low);
    EXPECT_LE(hit[0], c.t_high);
    EXPECT_EQ(hit[1], c.material);
}

// From (0, 0, 5) the sphere's top at z = 2 is 3 away; at (0, 0, 0) the first distance is -2,
// already under the threshold, so t stays 0. The two falling rays straddle c = 0.0320: 0.031 needs
// more than 256 steps, 0.033 fewer.
INSTANTIATE_TEST_SUITE_P(
    Trace, IntersectTest,
    testing::Values(
        TraceCase{"DownOntoSphereTopAt3", {0, 0, 5}, {0, 0, -1}, 3.0 - 1e-6, 3.0 + 1e-6, 1.0},
        TraceCase{"FirstStepAtEyeInsideSphereStopsAt0", {0, 0, 0}, {1, 0, 0}, 0.0, 0.0, 1.0},
        TraceCase{"DownOntoOpenGroundAt4", {30, 30, 3}, {0, 0, -1}, 4.0 - 1e-6, 4.0 + 1e-6, 0.0},
        TraceCase{"ClimbingRayMissesAfterAllSteps", {30, 30, 3}, {0, 0, 1}, 1024.0, 1024.0, 0.0},
        TraceCase{"RayFalling31PerMilleMissesAfter256Steps",
                  {0, -30, 3},
                  descending(0.031),
                  1024.0,
                  1024.0,
                  0.0},
        reaching_ground("RayFalling33PerMilleReachesGroundInTime", 0.033),
        reaching_ground("RayFalling50PerMilleStopsWithinEpsilon", 0.05)),
    test_support::CaseName{});

struct NormalCase {
    std::string name;
    ref::Vec3 point;
    float time;
    ref::Vec3 normal;
    double tolerance;
};

// The direction of the scene distance's gradient, by central differences in double.
ref::Vec3 gradient_direction(ref::Vec3 p, double time) {
    // h = 1e-6 is fine in double; the division by 2h is left out, as normalize removes any common
    // factor.
    const double h = 1e-6;
    const auto d = [&](ref::Vec3 q) { return ref::scene(q, time).distance; };
    return ref::normalize({d(p + ref::Vec3{h, 0, 0}) - d(p - ref::Vec3{h, 0, 0}),
                           d(p + ref::Vec3{0, h, 0}) - d(p - ref::Vec3{0, h, 0}),
                           d(p + ref::Vec3{0, 0, h}) - d(p - ref::Vec3{0, 0, h})});
}

class NormalTest : public ProbeTest<NormalCase> {
  protected:
    static void SetUpTestSuite() {
        build("void main() { gl_FragColor = vec4(sdfNormal(probeA.xyz), 0.0); }");
    }
};

// The differences span 0.002. Distances of the plain sphere carry up to 1.2e-7 each, which keeps
// about 1e-4 of the direction; the displaced field's product of three arctangents carries several
// times that, up to about 1e-3 of the direction.
constexpr double kSphereNormal = 2e-4;
constexpr double kDisplacedNormal = 1e-3;

TEST_P(NormalTest, PointsOutOfTheSurface) {
    const NormalCase& c = GetParam();
    expect_near_vec3(probe().evaluate(c.time, vec4(c.point)), c.normal, c.tolerance);
}

// At time 0 the y coefficient is 0, so the sphere is exact and its normal is p / 2: for (2/3, 4/3,
// 4/3), |p| = sqrt(36/9) = 2 and the normal is (1/3, 2/3, 2/3). At 5 pi the field is displaced, so
// the expected normal is the double gradient.
INSTANTIATE_TEST_SUITE_P(
    Normal, NormalTest,
    testing::Values(NormalCase{"OpenGroundFacesUp", {30, 30, -1}, 0.0f, {0, 0, 1}, kSphereNormal},
                    NormalCase{"SphereTopFacesUp", {0, 0, 2}, 0.0f, {0, 0, 1}, kSphereNormal},
                    NormalCase{"SphereSideFacesOut", {0, 2, 0}, 0.0f, {0, 1, 0}, kSphereNormal},
                    NormalCase{"SphereDiagonalFacesOut",
                               {kSqrt2, kSqrt2, 0},
                               0.0f,
                               {1 / kSqrt2, 1 / kSqrt2, 0},
                               kSphereNormal},
                    NormalCase{"SlantedSphereFacesOutOnAllAxes",
                               {2.0 / 3, 4.0 / 3, 4.0 / 3},
                               0.0f,
                               {1.0 / 3, 2.0 / 3, 2.0 / 3},
                               kSphereNormal},
                    NormalCase{"DisplacedFieldFollowsItsGradient",
                               {1, 1, 1},
                               5 * kPi,
                               gradient_direction({1, 1, 1}, 5 * ref::kPi),
                               kDisplacedNormal},
                    NormalCase{"SwollenOctantFollowsItsGradient",
                               {-1.2, 0.9, 1.1},
                               5 * kPi,
                               gradient_direction({-1.2, 0.9, 1.1}, 5 * ref::kPi),
                               kDisplacedNormal}),
    test_support::CaseName{});

struct HashCase {
    std::string name;
    float p;
};

class HashTest : public ProbeTest<HashCase> {
  protected:
    static void SetUpTestSuite() {
        build("void main() { gl_FragColor = vec4(hash(probeA.x), 0.0, 0.0, 0.0); }");
    }
};

TEST_P(HashTest, FollowsItsSteps) {
    const HashCase& c = GetParam();
    // probeA.x carries the input; the tolerance is four spacings of the reference's value before
    // its final fract.
    const float result = probe().evaluate(0.0f, {c.p})[0];
    EXPECT_NEAR(result, ref::hash(c.p), ref::hash_tolerance(c.p));
    // fract's range is [0, 1), so a result outside it fails whatever the rounding.
    EXPECT_GE(result, 0.0f);
    EXPECT_LT(result, 1.0f);
}

// Inputs up to 31 are the occlusion's sample numbers; 4, 8 and 18 reach their last fract with a
// value whose last bit depends on how the dot product is rounded.
INSTANTIATE_TEST_SUITE_P(Hash, HashTest,
                         testing::Values(HashCase{"OneAfterZero", 1.0f},
                                         HashCase{"FractionalInput", 2.5f},
                                         HashCase{"SecondSampleSeed", 2.0f},
                                         HashCase{"RoundingSensitiveFour", 4.0f},
                                         HashCase{"RoundingSensitiveEight", 8.0f},
                                         HashCase{"RoundingSensitiveEighteen", 18.0f},
                                         HashCase{"LastOcclusionSample", 31.0f},
                                         HashCase{"SeedOfALength", 3.217f + 1.0f}),
                         test_support::CaseName{});

// The reference steps give exactly 0 here: fract(0) = 0, every product then stays 0, and the last
// fract is 0 again.
TEST_F(HashTest, OfZeroIsExactlyZero) { EXPECT_EQ(probe().evaluate(0.0f, {0.0f})[0], 0.0f); }

struct SphereDirCase {
    std::string name;
    // rx turns the direction about z; ry sets its height.
    float rx, ry;
    ref::Vec3 expected;
};

class SphereDirTest : public ProbeTest<SphereDirCase> {
  protected:
    static void SetUpTestSuite() {
        build("void main() { gl_FragColor = vec4(randomSphereDir(probeA.xy), 0.0); }");
    }
};

TEST_P(SphereDirTest, IsUnitButNotEvenlySpread) {
    const SphereDirCase& c = GetParam();
    // The z component is t / sqrt(1 + t^2) with t = 2 ry - 1, at most 1 / sqrt2 in size for ry in
    // [0, 1], so the poles are never reached: the uneven spread the test's name states.
    const Vec4 v = probe().evaluate(0.0f, {c.rx, c.ry});
    expect_near_vec3(v, c.expected, 2e-6);
    EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0, 4e-6);
}

INSTANTIATE_TEST_SUITE_P(
    SphereDir, SphereDirTest,
    testing::Values(SphereDirCase{"MiddleIsY", 0.0f, 0.5f, {0, 1, 0}},
                    SphereDirCase{
                        "HighestZIsFortyFiveDegrees", 0.25f, 1.0f, {1 / kSqrt2, 0, 1 / kSqrt2}},
                    SphereDirCase{"LowestZIsMinusFortyFiveDegrees",
                                  0.6f,
                                  0.0f,
                                  {std::sin(1.2 * ref::kPi) / kSqrt2,
                                   std::cos(1.2 * ref::kPi) / kSqrt2, -1 / kSqrt2}},
                    SphereDirCase{"InBetween", 0.1f, 0.8f, ref::random_sphere_dir(0.1, 0.8)}),
    test_support::CaseName{});

struct HemisphereCase {
    std::string name;
    ref::Vec3 dir;
    float seed;
};

class HemisphereDirTest : public ProbeTest<HemisphereCase> {
  protected:
    static void SetUpTestSuite() {
        // Column 1 returns the GPU's own hashes of seed + 1 and seed + 2, so the reference builds
        // its raw direction from the same bits instead of from its float hash.
        build(R"(void main() {
    if (gl_FragCoord.x < 1.0) {
        gl_FragColor = vec4(randomHemisphereDir(probeA.xyz, probeA.w), 0.0);
    } else {
        gl_FragColor = vec4(hash(probeA.w + 1.), hash(probeA.w + 2.), 0.0, 0.0);
    }
})");
    }
};

// The direction comes from the GPU's own hashes of the seed (the hash has its own table).
TEST_P(HemisphereDirTest, TurnsIntoTheHalfSpaceOfDir) {
    const HemisphereCase& c = GetParam();
    const auto pixels = probe().run(2, 1, {{"probeA", 4, vec4(c.dir, c.seed)}});
    const ref::Vec3 raw = ref::random_sphere_dir(pixels[1][0], pixels[1][1]);
    expect_near_vec3(pixels[0], ref::turned_into(raw, c.dir), 2e-6);
    // Holds only while the raw direction is not at right angles to dir; there turned_into gives
    // zero and so does this dot product.
    EXPECT_GT(pixels[0][0] * c.dir.x + pixels[0][1] * c.dir.y + pixels[0][2] * c.dir.z, 0.0);
}

INSTANTIATE_TEST_SUITE_P(HemisphereDir, HemisphereDirTest,
                         testing::Values(HemisphereCase{"UpSeed0", {0, 0, 1}, 0.0f},
                                         HemisphereCase{"DownSeed0", {0, 0, -1}, 0.0f},
                                         HemisphereCase{"UpSeedOfALength", {0, 0, 1}, 2.75f},
                                         HemisphereCase{"DownSeedOfALength", {0, 0, -1}, 2.75f},
                                         HemisphereCase{"SidewaysSeed5", {1, 0, 0}, 5.0f}),
                         test_support::CaseName{});

struct ShadowCase {
    std::string name;
    ref::Vec3 origin;
    ref::Vec3 direction;
    float min_t, max_t;
    double light;
};

class IntersectShadowTest : public ProbeTest<ShadowCase> {
  protected:
    static void SetUpTestSuite() {
        // k = 2 is the fifth argument; min_t rides in probeA.w and max_t in probeB.w, and the
        // single light value fills all four components.
        build(R"(void main() {
    gl_FragColor = vec4(intersectShadow(probeA.xyz, probeB.xyz, probeA.w, probeB.w, 2.0));
})");
    }
};

TEST_P(IntersectShadowTest, GivesLightFactor) {
    const ShadowCase& c = GetParam();
    EXPECT_NEAR(probe().evaluate(0.0f, vec4(c.origin, c.min_t), vec4(c.direction, c.max_t))[0],
                c.light, 1e-6);
}

// A ray level with the ground at height 0.5 keeps d = 0.5 and steps t = 0.5, 1.0, ... 7.5 before
// it passes 8: the darkest ratio is k d / t = 2 * 0.5 / 7.5.
INSTANTIATE_TEST_SUITE_P(
    IntersectShadow, IntersectShadowTest,
    testing::Values(
        ShadowCase{"LevelRayAboveGroundTakesDarkestRatio",
                   {30, 30, -0.5},
                   {1, 0, 0},
                   0.5f,
                   8.0f,
                   2.0 * 0.5 / 7.5},
        ShadowCase{"StartAtMaxTIsLitAtOnceEvenInsideSphere", {0, 0, 0}, {1, 0, 0}, 8.0f, 8.0f, 1.0},
        ShadowCase{"WayThroughSphereIsFullShadow", {0, 0, 5}, {0, 0, -1}, 0.5f, 8.0f, 0.0}),
    test_support::CaseName{});

struct PointShadowCase {
    std::string name;
    ref::Vec3 point;
    double light;
};

class ShadowTest : public ProbeTest<PointShadowCase> {
  protected:
    static void SetUpTestSuite() {
        build("void main() { gl_FragColor = vec4(shadow(probeA.xyz)); }");
    }
};

// k d / t at t = 0.5 multiplies the float error of d (1.2e-7 near 2.2) by 4.
TEST_P(ShadowTest, MarchesTowardLight) {
    const PointShadowCase& c = GetParam();
    EXPECT_NEAR(probe().evaluate(0.0f, vec4(c.point))[0], c.light, 2e-6);
}

// Light comes from (-1, -1, 1) / sqrt3. Open ground sees the plane at 0.577 t, a ratio of 1.155.
// A point sunk 0.3 into the sphere on its lit side starts at 0.5 out, 0.2 from the surface:
// 2 * 0.2 / 0.5 = 0.8; from 0.01 it would start inside and be dark.
const ref::Vec3 kTowardLight = ref::normalize({-1, -1, 1});
// (2.5, 2.5, -1) looks toward (-1, -1, 1), straight through the sphere. (sqrt2, sqrt2, 0) lies on
// the sphere with normal (1, 1, 0) / sqrt2, whose dot with the light direction is -2 / sqrt6, so
// its march enters the sphere.
INSTANTIATE_TEST_SUITE_P(
    Shadow, ShadowTest,
    testing::Values(PointShadowCase{"OpenGroundFarFromSphereIsLit", {30, 30, -1}, 1.0},
                    PointShadowCase{"OpenGroundOnLitSideIsLit", {-30, -30, -1}, 1.0},
                    PointShadowCase{"GroundBehindSphereIsDark", {2.5, 2.5, -1}, 0.0},
                    PointShadowCase{"SphereFacingAwayIsDark", {kSqrt2, kSqrt2, 0}, 0.0},
                    PointShadowCase{"SunkHitStartsHalfAUnitOut", 1.7 * kTowardLight,
                                    2.0 * 0.2 / 0.5}),
    test_support::CaseName{});

struct OcclusionCase {
    std::string name;
    ref::Vec3 point;
    ref::Vec3 normal;
};

class OcclusionTest : public ProbeTest<OcclusionCase> {
  protected:
    static void SetUpTestSuite() {
        // Max distance 4 and falloff 2, the same constants as the reference's kMaxDist and
        // kFalloff.
        build(R"(void main() {
    gl_FragColor = vec4(ambientOcclusion(probeA.xyz, probeB.xyz, 4., 2.0));
})");
    }
};

TEST_P(OcclusionTest, FollowsTheSamples) {
    const OcclusionCase& c = GetParam();
    // The reference runs on the GPU's own sample table, so both sides share the hash's last bits.
    EXPECT_NEAR(probe().evaluate(0.0f, vec4(c.point), vec4(c.normal))[0],
                ref::ambient_occlusion(c.point, c.normal, 0.0, occlusion_samples_on_gpu()), 2e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Occlusion, OcclusionTest,
    testing::Values(OcclusionCase{"OpenFlatGround", {30, 30, -1}, {0, 0, 1}},
                    OcclusionCase{"GroundBesideSphere", {2.5, 0, -1}, {0, 0, 1}},
                    OcclusionCase{"SphereTop", {0, 0, 2}, {0, 0, 1}},
                    OcclusionCase{
                        "SphereDiagonal", {kSqrt2, kSqrt2, 0}, {1 / kSqrt2, 1 / kSqrt2, 0}}),
    test_support::CaseName{});

// Whichever way the hash's last bits fall, every sample leans away from flat ground.
TEST_F(OcclusionTest, OpenFlatGroundIsAbout087) {
    for (const auto& samples : {occlusion_samples_on_gpu(), ref::occlusion_samples()}) {
        EXPECT_NEAR(ref::ambient_occlusion({30, 30, -1}, {0, 0, 1}, 0.0, samples), 0.87, 0.01);
    }
    EXPECT_NEAR(probe().evaluate(0.0f, {30, 30, -1}, {0, 0, 1})[0], 0.87, 0.01);
}

TEST_F(OcclusionTest, FirstSampleHasLengthZero) {
    // hash(0) is 0 and 0 * 4 is exactly 0, so the first sample sits at the point itself.
    EXPECT_EQ(occlusion_samples_on_gpu()[0].length, 0.0f);
}

// Colours per material as the reference assumes; shininess is the exponent on max(R.L, 0).
struct Material {
    ref::Vec3 ambient, diffuse, specular;
    double shininess;
};
const Material kGround{{0.1, 0.2, 0.3}, {0.5, 1.0, 1.0}, {0.9, 0.9, 0.1}, 8.0};
const Material kForeground{{0.4, 0.075, 0.1}, {0.55, 0.3, 0.5}, {0.9, 0.8, 0.4}, 10.0};

struct ShadeCase {
    std::string name;
    ref::Vec3 point, normal, eye;
    double material;
    // Not sent to the GPU, which works out its own shadow, so it must match ShadowTest's value at
    // the same point: 1 on open ground at (30, 30, -1), 0 at (2.5, 2.5, -1) and (sqrt2, sqrt2, 0).
    double light;  // the point's shadow factor
};

// ((0.1 + diffuse max(N.L, 0) + specular max(R.L, 0)^shininess) shadow + ambient) occlusion.
ref::Vec3 expected_colour(const ShadeCase& c) {
    // Material 0 takes kGround; any other value takes kForeground.
    const Material& m = c.material == 0.0 ? kGround : kForeground;
    const ref::Vec3 to_light = kTowardLight;
    const ref::Vec3 view = ref::normalize(c.point - c.eye);
    // For GroundFullHighlight, view = -(1, 1, 1) / sqrt3 and N.view = -1 / sqrt3, so the
    // reflection is (-1, -1, 1) / sqrt3, the light direction itself: R.L = 1 and the highlight is
    // 1 at any shininess, while N.L = 0.577.
    const ref::Vec3 reflected = view - (2.0 * ref::dot(c.normal, view)) * c.normal;
    const double lit = std::max(ref::dot(c.normal, to_light), 0.0);
    const double highlight = std::pow(std::max(ref::dot(reflected, to_light), 0.0), m.shininess);
    const ref::Vec3 sum = ref::Vec3{0.1, 0.1, 0.1} + lit * m.diffuse + highlight * m.specular;
    // The occlusion factor comes from the GPU's sample table, as in OcclusionTest.
    return ref::ambient_occlusion(c.point, c.normal, 0.0, occlusion_samples_on_gpu()) *
           (c.light * sum + m.ambient);
}

class ShadeTest : public ProbeTest<ShadeCase> {
  protected:
    static void SetUpTestSuite() {
        // shade takes point, normal and eye, with the material in probeA.w; the time is 0
        // throughout.
        build(R"(void main() {
    gl_FragColor = vec4(shade(probeA.xyz, probeB.xyz, probeC.xyz, probeA.w), 0.0);
})");
    }
};

TEST_P(ShadeTest, LightsShadowsAndOccludes) {
    const ShadeCase& c = GetParam();
    expect_near_vec3(probe().evaluate(0.0f, vec4(c.point, c.material), vec4(c.normal), vec4(c.eye)),
                     expected_colour(c), 5e-6);
}

// An eye at (33, 33, 2) sees open ground at (30, 30, -1) along -(1, 1, 1), which the ground
// reflects straight at the light: a full highlight. From (27, 27, 2) the reflection points away.
INSTANTIATE_TEST_SUITE_P(
    Shade, ShadeTest,
    testing::Values(
        ShadeCase{"GroundFullHighlight", {30, 30, -1}, {0, 0, 1}, {33, 33, 2}, 0.0, 1.0},
        ShadeCase{"ForegroundRowFullHighlight", {30, 30, -1}, {0, 0, 1}, {33, 33, 2}, 1.0, 1.0},
        ShadeCase{"GroundNoHighlight", {30, 30, -1}, {0, 0, 1}, {27, 27, 2}, 0.0, 1.0},
        ShadeCase{"GroundPartHighlight", {30, 30, -1}, {0, 0, 1}, {34, 32, 1.5}, 0.0, 1.0},
        ShadeCase{"ForegroundPartHighlight", {30, 30, -1}, {0, 0, 1}, {34, 32, 1.5}, 1.0, 1.0},
        ShadeCase{"ShadowedGroundIsAmbientTimesOcclusion",
                  {2.5, 2.5, -1},
                  {0, 0, 1},
                  {5, 5, 3},
                  0.0,
                  0.0},
        ShadeCase{"ShadowedSphereIsAmbientTimesOcclusion",
                  {kSqrt2, kSqrt2, 0},
                  {1 / kSqrt2, 1 / kSqrt2, 0},
                  {5, 5, 1},
                  1.0,
                  0.0}),
    test_support::CaseName{});

}  // namespace
