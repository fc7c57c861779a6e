// The distance-function library of the fragment text, one table of cases per function, evaluated
// on the GPU in the embedded text (only `main` replaced). The expected values are worked out here
// from the functions' definitions, in double.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "tests/gpu/effect/effect_probe.h"
#include "tests/support/case_name.h"

namespace {

using effect_test::Vec4;

const double kSqrt2 = std::sqrt(2.0);
constexpr double kSqrt3 = std::numbers::sqrt3;
const double kPhi = 0.5 * (1.0 + std::sqrt(5.0));
// The largest component of a unit face normal of the dodecahedron, (0, Phi, 1) / |..|, and of the
// icosahedron's (0, 1, Phi + 1) / |..|: what a unit point on an axis sees of the nearest face.
const double kDodecahedronAxial = kPhi / std::sqrt(kPhi * kPhi + 1.0);
const double kIcosahedronAxial = (kPhi + 1.0) / std::sqrt((kPhi + 1.0) * (kPhi + 1.0) + 1.0);

struct LibraryCase {
    std::string name;
    Vec4 a;                        // probeA
    Vec4 b;                        // probeB
    std::vector<double> expected;  // the first one or three components of the result
    double tolerance;
    std::string expression = "";  // GLSL of probeA and probeB; the table fills it in
};

void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.name; }

// One expression for all cases of a table, so that they share one probe program.
std::vector<LibraryCase> table(const std::string& expression, std::vector<LibraryCase> cases) {
    for (LibraryCase& c : cases) c.expression = expression;
    return cases;
}

class LibraryTest : public testing::TestWithParam<LibraryCase> {};

TEST_P(LibraryTest, GivesItsValue) {
    const LibraryCase& c = GetParam();
    const effect_test::FragmentProbe& probe = effect_test::cached_probe(
        "void main() { gl_FragColor = vec4(vec3(" + c.expression + "), 0.0); }");
    ASSERT_TRUE(probe.context_ok()) << effect_test::shared_context().error();
    ASSERT_EQ(probe.error(), "");
    const Vec4 result = probe.evaluate(0.0f, c.a, c.b);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_NEAR(result[i], c.expected[i], c.tolerance) << "component " << i;
    }
}

// Four square roots of the sum of eighth powers: the sixteenth root.
INSTANTIATE_TEST_SUITE_P(
    Length8Pair, LibraryTest,
    testing::ValuesIn(table(
        "length8(probeA.xy)",
        {{"UnitOnAxisIsOne", {1, 0}, {}, {1.0}, 1e-6},
         {"SixteenOnAxisIsFourNotSixteen", {16, 0}, {}, {4.0}, 1e-6},
         {"NegativeSixteenOnOtherAxisIsFour", {0, -16}, {}, {4.0}, 1e-6},
         {"OneOneIsSixteenthRootOfTwoNotEightNorm", {1, 1}, {}, {std::pow(2.0, 1.0 / 16)}, 1e-6},
         {"ZeroIsZero", {0, 0}, {}, {0.0}, 0.0}})),
    test_support::CaseName{});

INSTANTIATE_TEST_SUITE_P(
    Length8Triple, LibraryTest,
    testing::ValuesIn(
        table("length8(probeA.xyz)",
              {{"OneOneOneIsSixteenthRootOfThree", {1, 1, 1}, {}, {std::pow(3.0, 1.0 / 16)}, 1e-6},
               {"SixteenOnZAxisIsFour", {0, 0, 16}, {}, {4.0}, 1e-6},
               {"UnitOnYAxisIsOne", {0, 1, 0}, {}, {1.0}, 1e-6}})),
    test_support::CaseName{});

// probeA.w is the radius. The corners are radius times four corners of the unit cube.
INSTANTIATE_TEST_SUITE_P(
    Tetrahedron, LibraryTest,
    testing::ValuesIn(
        table("sdfTetrahedron(probeA.xyz, probeA.w)",
              {{"CentreIsFaceDistanceDeep", {0, 0, 0, 1}, {}, {-1 / kSqrt3}, 1e-6},
               {"CornerOneOneMinusOneOnSurface", {1, 1, -1, 1}, {}, {0.0}, 1e-6},
               {"CornerMinusOnesOnSurface", {-1, -1, -1, 1}, {}, {0.0}, 1e-6},
               {"CornerMinusOneOneOneOnSurface", {-1, 1, 1, 1}, {}, {0.0}, 1e-6},
               {"CornerOneMinusOneOneOnSurface", {1, -1, 1, 1}, {}, {0.0}, 1e-6},
               // Opposite a face: (1, 1, 1) lies 3 / sqrt3 along its normal, the face 1 / sqrt3.
               {"OneOneOneBeyondTheFaceItFaces", {1, 1, 1, 1}, {}, {2 / kSqrt3}, 1e-6},
               {"RadiusScalesTheSolid", {2, 2, -2, 2}, {}, {0.0}, 2e-6}})),
    test_support::CaseName{});

INSTANTIATE_TEST_SUITE_P(
    Cube, LibraryTest,
    testing::ValuesIn(
        table("sdfCube(probeA.xyz, probeA.w)",
              {{"CentreIsHalfEdgeDeep", {0, 0, 0, 1}, {}, {-1.0}, 1e-6},
               {"BeyondAFaceOnTheAxis", {0, 0, -1.5, 1}, {}, {0.5}, 1e-6},
               // The true distance to the edge is sqrt2: outside, near edges, it underestimates.
               {"BesideAnEdgeUnderestimates", {2, 2, 0, 1}, {}, {1.0}, 1e-6},
               {"InsideNearAFace", {0.5, -0.9, 0.3, 1}, {}, {-0.1}, 1e-6}})),
    test_support::CaseName{});

INSTANTIATE_TEST_SUITE_P(
    Octahedron, LibraryTest,
    testing::ValuesIn(
        table("sdfOctahedron(probeA.xyz, probeA.w)",
              {{"CentreIsFaceDistanceDeep", {0, 0, 0, 0.5}, {}, {-0.5}, 1e-6},
               {"UnitOnAxisSeesAFaceAtOneOverSqrt3", {1, 0, 0, 0.5}, {}, {1 / kSqrt3 - 0.5}, 1e-6},
               {"CornerOnAxisAtRadiusTimesSqrt3", {0.5 * kSqrt3, 0, 0, 0.5}, {}, {0.0}, 1e-6},
               {"CornerOnNegativeZ", {0, 0, -0.5 * kSqrt3, 0.5}, {}, {0.0}, 1e-6}})),
    test_support::CaseName{});

INSTANTIATE_TEST_SUITE_P(
    Dodecahedron, LibraryTest,
    testing::ValuesIn(
        table("sdfDodecahedron(probeA.xyz, probeA.w)",
              {{"CentreIsFaceDistanceDeep", {0, 0, 0, 0.75}, {}, {-0.75}, 1e-6},
               {"UnitOnX", {1, 0, 0, 0.75}, {}, {kDodecahedronAxial - 0.75}, 1e-6},
               {"UnitOnY", {0, 1, 0, 0.75}, {}, {kDodecahedronAxial - 0.75}, 1e-6},
               {"UnitOnNegativeZ", {0, 0, -1, 0.75}, {}, {kDodecahedronAxial - 0.75}, 1e-6}})),
    test_support::CaseName{});

// A unit point along (1, 1, 1) faces the face of gdfN04 straight on.
INSTANTIATE_TEST_SUITE_P(
    Icosahedron, LibraryTest,
    testing::ValuesIn(
        table("sdfIcosahedron(probeA.xyz, probeA.w)",
              {{"CentreIsFaceDistanceDeep", {0, 0, 0, 0.75}, {}, {-0.75}, 1e-6},
               {"UnitOnX", {1, 0, 0, 0.75}, {}, {kIcosahedronAxial - 0.75}, 1e-6},
               {"UnitOnNegativeY", {0, -1, 0, 0.75}, {}, {kIcosahedronAxial - 0.75}, 1e-6},
               {"UnitOnZ", {0, 0, 1, 0.75}, {}, {kIcosahedronAxial - 0.75}, 1e-6},
               {"UnitTowardAFaceCentre",
                {static_cast<float>(1 / kSqrt3), static_cast<float>(1 / kSqrt3),
                 static_cast<float>(1 / kSqrt3), 0.75},
                {},
                {0.25},
                1e-6}})),
    test_support::CaseName{});

// The polyhedra's normals against the directions they are written as.
TEST(FaceNormals, AreTheUnitVectorsOfTheirDirections) {
    const double p1 = kPhi + 1.0;
    const double directions[19][3] = {{1, 0, 0},     {0, 1, 0},    {0, 0, 1},     {1, 1, 1},
                                      {-1, 1, 1},    {1, -1, 1},   {1, 1, -1},    {0, 1, p1},
                                      {0, -1, p1},   {p1, 0, 1},   {-p1, 0, 1},   {1, p1, 0},
                                      {-1, p1, 0},   {0, kPhi, 1}, {0, -kPhi, 1}, {1, 0, kPhi},
                                      {-1, 0, kPhi}, {kPhi, 1, 0}, {-kPhi, 1, 0}};
    std::string chain = "vec3 n = gdfN19;";
    for (int i = 18; i >= 1; --i) {
        const std::string name = (i < 10 ? "gdfN0" : "gdfN") + std::to_string(i);
        chain += "\n    if (i == " + std::to_string(i - 1) + ") n = " + name + ";";
    }
    const effect_test::FragmentProbe probe("void main() {\n    int i = int(gl_FragCoord.x);\n    " +
                                           chain + "\n    gl_FragColor = vec4(n, Phi);\n}");
    ASSERT_EQ(probe.error(), "");
    const std::vector<Vec4> normals = probe.run(19, 1, {});
    for (int i = 0; i < 19; ++i) {
        const double* d = directions[i];
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(normals[i][k], d[k] / length, 2e-7) << "gdfN" << i + 1 << " " << k;
        }
        EXPECT_NEAR(normals[i][3], kPhi, 2e-7);
    }
}

// probeB.xy holds radius1 and radius2: the catalogue's 1.0 and 0.4.
INSTANTIATE_TEST_SUITE_P(
    Torus, LibraryTest,
    testing::ValuesIn(table("sdfTorus(probeA.xyz, probeB.x, probeB.y)",
                            {{"CentreOfRingIsOutside", {0, 0, 0}, {1, 0.4f}, {0.6}, 1e-6},
                             {"OnTheTubesCentreLine", {1, 0, 0}, {1, 0.4f}, {-0.4}, 1e-6},
                             {"OnTheOuterEquator", {0, -1.4f, 0}, {1, 0.4f}, {0.0}, 1e-6},
                             {"AboveTheRing", {0, 1, 1}, {1, 0.4f}, {0.6}, 1e-6},
                             {"AboveTheAxis", {0, 0, 1}, {1, 0.4f}, {kSqrt2 - 0.4}, 1e-6}})),
    test_support::CaseName{});

// The tube's surface lies where the 8-norm of d is 0.4 squared, 0.16 from the centre line.
INSTANTIATE_TEST_SUITE_P(
    Torus82, LibraryTest,
    testing::ValuesIn(
        table("sdfTorus82(probeA.xyz, probeB.x, probeB.y)",
              {{"SurfaceIsPoint16FromTheCentreLine", {1.16f, 0, 0}, {1, 0.4f}, {0.0}, 1e-6},
               {"BeyondItTheSquareRootOfTheOffset",
                {1.4f, 0, 0},
                {1, 0.4f},
                {std::sqrt(0.4) - 0.4},
                1e-6},
               {"OverstatesTheDistanceOutside", {1.25f, 0, 0}, {1, 0.4f}, {0.1}, 1e-6},
               {"CentreLineIsRadius2Deep", {1, 0, 0}, {1, 0.4f}, {-0.4}, 1e-6},
               {"SurfaceAboveTheCentreLine", {0, 1, 0.16f}, {1, 0.4f}, {0.0}, 1e-6}})),
    test_support::CaseName{});

// The ring's centre lies where the 8-norm of point.xy is 1.0: on the x axis at x = 1, and the
// tube's surface at the x whose square root is 1 plus or minus 0.16.
INSTANTIATE_TEST_SUITE_P(
    Torus88, LibraryTest,
    testing::ValuesIn(table("sdfTorus88(probeA.xyz, probeB.x, probeB.y)",
                            {{"OuterSurfaceAt13456", {1.3456f, 0, 0}, {1, 0.4f}, {0.0}, 1e-6},
                             {"InnerSurfaceAt07056", {0.7056f, 0, 0}, {1, 0.4f}, {0.0}, 1e-6},
                             {"CentreLineIsRadius2Deep", {0, -1, 0}, {1, 0.4f}, {-0.4}, 1e-6}})),
    test_support::CaseName{});

// probeB.xyz holds the half extents.
INSTANTIATE_TEST_SUITE_P(
    Box, LibraryTest,
    testing::ValuesIn(
        table("sdfBox(probeA.xyz, probeB.xyz)",
              {{"CentreIsSmallestHalfExtentDeep", {0, 0, 0}, {0.5, 0.75, 1}, {-0.5}, 1e-6},
               {"BesideAnEdgeIsExact", {1.5, 1.75, 0}, {0.5, 0.75, 1}, {kSqrt2}, 1e-6},
               {"BeyondACorner", {-1.5, 1.75, -2}, {0.5, 0.75, 1}, {kSqrt3}, 1e-6},
               {"BeyondAFace", {0, 0, 1.5}, {0.5, 0.75, 1}, {0.5}, 1e-6},
               {"InsideNearAFace", {0.1, -0.7, 0.2}, {0.5, 0.75, 1}, {-0.05}, 1e-6}})),
    test_support::CaseName{});

// The same surface without the square root: beside an edge it gives the larger axis distance.
INSTANTIATE_TEST_SUITE_P(
    Box2, LibraryTest,
    testing::ValuesIn(
        table("sdfBox2(probeA.xyz, probeB.xyz)",
              {{"CentreIsSmallestHalfExtentDeep", {0, 0, 0}, {0.5, 0.75, 1}, {-0.5}, 1e-6},
               {"BesideAnEdgeUnderestimates", {1.5, 1.75, 0}, {0.5, 0.75, 1}, {1.0}, 1e-6},
               {"BeyondAFaceIsExact", {0, 0, 1.5}, {0.5, 0.75, 1}, {0.5}, 1e-6}})),
    test_support::CaseName{});

// probeB.w is the rounding radius.
INSTANTIATE_TEST_SUITE_P(
    RoundBox, LibraryTest,
    testing::ValuesIn(table(
        "sdfRoundBox(probeA.xyz, probeB.xyz, probeB.w)",
        {{"CentreIsHalfExtentPlusRadiusDeep", {0, 0, 0}, {0.375, 0.5, 0.75, 0.125}, {-0.5}, 1e-6},
         {"FaceLiesRadiusOut", {0.5, 0, 0}, {0.375, 0.5, 0.75, 0.125}, {0.0}, 1e-6},
         {"EdgeIsRoundedWithRadius",
          {1.375, 1.5, 0},
          {0.375, 0.5, 0.75, 0.125},
          {kSqrt2 - 0.125},
          1e-6}})),
    test_support::CaseName{});

// probeB.xyz holds the semi-axes (1.5, 0.75, 1.0): the smallest, 0.75, scales the field.
INSTANTIATE_TEST_SUITE_P(
    Ellipsoid, LibraryTest,
    testing::ValuesIn(
        table("sdfEllipsoid(probeA.xyz, probeB.xyz)",
              {{"CentreIsSmallestSemiAxisDeep", {0, 0, 0}, {1.5, 0.75, 1}, {-0.75}, 1e-6},
               {"TwiceTheLongAxisUnderestimates", {3, 0, 0}, {1.5, 0.75, 1}, {0.75}, 1e-6},
               {"OnTheSurfaceAlongZ", {0, 0, -1}, {1.5, 0.75, 1}, {0.0}, 1e-6},
               {"EqualSemiAxesAreASphere", {0, 2, 0}, {0.5, 0.5, 0.5}, {1.5}, 1e-6}})),
    test_support::CaseName{});

// Twice the long axis: length8 of (2, 0, 0) is sqrt 2.
INSTANTIATE_TEST_SUITE_P(
    Ellipsoid8, LibraryTest,
    testing::ValuesIn(
        table("sdfEllipsoid8(probeA.xyz, probeB.xyz)",
              {{"CentreIsSmallestSemiAxisDeep", {0, 0, 0}, {1.5, 0.75, 1}, {-0.75}, 1e-6},
               {"TwiceTheLongAxis", {3, 0, 0}, {1.5, 0.75, 1}, {0.75 * (kSqrt2 - 1)}, 1e-6},
               {"OnTheSurfaceAlongY", {0, 0.75, 0}, {1.5, 0.75, 1}, {0.0}, 1e-6}})),
    test_support::CaseName{});

// From (-1, 0, 0) to (1, 0, 0), radius 0.5 in probeA.w; beyond an end it measures from that end.
INSTANTIATE_TEST_SUITE_P(
    Capsule, LibraryTest,
    testing::ValuesIn(
        table("sdfCapsule(probeA.xyz, vec3(-1.0, 0.0, 0.0), vec3(1.0, 0.0, 0.0), probeA.w)",
              {{"BesideTheMiddle", {0, 1, 0, 0.5}, {}, {0.5}, 1e-6},
               {"BeyondTheEndFromTheEndPoint", {3, 1, 0, 0.5}, {}, {std::sqrt(5.0) - 0.5}, 1e-6},
               {"OnTheOtherEndsCap", {-1.5, 0, 0, 0.5}, {}, {0.0}, 1e-6},
               {"OnTheAxisIsRadiusDeep", {0.3, 0, 0, 0.5}, {}, {-0.5}, 1e-6}})),
    test_support::CaseName{});

// probeB.xy holds radius and half height.
INSTANTIATE_TEST_SUITE_P(
    CappedCylinder, LibraryTest,
    testing::ValuesIn(table("sdfCappedCylinder(probeA.xyz, probeB.x, probeB.y)",
                            {{"CentreIsRadiusDeep", {0, 0, 0}, {0.75, 1}, {-0.75}, 1e-6},
                             {"BeyondTheRimIsExact", {1.75, 0, 2}, {0.75, 1}, {kSqrt2}, 1e-6},
                             {"AboveTheCap", {0, 0, 1.5}, {0.75, 1}, {0.5}, 1e-6},
                             {"BelowTheCap", {0.3, 0.4, -1.25}, {0.75, 1}, {0.25}, 1e-6},
                             {"InsideNearTheCap", {0.5, 0, 0.9}, {0.75, 1}, {-0.1}, 1e-6}})),
    test_support::CaseName{});

// u = normalize((1, 1)): half-angle 45 degrees, apex at the origin, solid below.
INSTANTIATE_TEST_SUITE_P(
    Cone, LibraryTest,
    testing::ValuesIn(table("sdfCone(probeA.xyz, normalize(vec2(1.0, 1.0)))",
                            {{"BesideTheApex", {1, 0, 0}, {}, {1 / kSqrt2}, 1e-6},
                             {"BelowTheApexOnTheAxis", {0, 0, -1}, {}, {-1 / kSqrt2}, 1e-6},
                             {"AboveTheApex", {0, 0, 0.5}, {}, {0.5 / kSqrt2}, 1e-6},
                             {"OnTheSurface", {0, -0.6f, -0.6f}, {}, {0.0}, 1e-6}})),
    test_support::CaseName{});

// The cone with its tip cut off by the plane z = -size (probeA.w): away from the cap it is the
// cone, near it the cap's plane.
INSTANTIATE_TEST_SUITE_P(
    CappedCone, LibraryTest,
    testing::ValuesIn(
        table("sdfCappedCone(probeA.xyz, normalize(vec2(1.0, 1.0)), probeA.w)",
              {{"BesideTheApexAsTheCone", {1, 0, 0, 0.25}, {}, {1 / kSqrt2}, 1e-6},
               {"BelowTheCapOnTheAxisAsTheCone", {0, 0, -1, 0.25}, {}, {-1 / kSqrt2}, 1e-6},
               {"CutApexIsSizeAboveTheCap", {0, 0, 0, 0.25}, {}, {0.25}, 1e-6},
               {"BelowTheCapNearerToItThanToTheSide", {0, 0, -0.5, 0.25}, {}, {-0.25}, 1e-6},
               {"RimOfTheCap", {0.25, 0, -0.25, 0.25}, {}, {0.0}, 1e-6},
               {"LargerSizeCutsLower", {0, 0, 0, 1.0}, {}, {1.0}, 1e-6}})),
    test_support::CaseName{});

// Faces at 1 / sqrt3 from the axis for radius 1, one on top and two below; unbounded in z.
INSTANTIATE_TEST_SUITE_P(
    TriangularCylinder, LibraryTest,
    testing::ValuesIn(
        table("sdfTriangularCylinder(probeA.xyz, probeA.w)",
              {{"AboveTheTopFace", {0, 1, 0, 1}, {}, {1 - 1 / kSqrt3}, 1e-6},
               {"AboveTheTopFaceFarUp", {0, 1, 7, 1}, {}, {1 - 1 / kSqrt3}, 1e-6},
               {"AboveTheTopFaceFarDown", {0, 1, -30, 1}, {}, {1 - 1 / kSqrt3}, 1e-6},
               {"UpperCorner", {1, static_cast<float>(1 / kSqrt3), 0, 1}, {}, {0.0}, 1e-6},
               {"LowerCorner", {0, static_cast<float>(-2 / kSqrt3), 2, 1}, {}, {0.0}, 1e-6},
               {"AxisIsFaceDistanceDeep", {0, 0, 0, 1}, {}, {-1 / kSqrt3}, 1e-6}})),
    test_support::CaseName{});

// Flat sides at x = -1 and 1 for radius 1, corners on the y axis at 2 / sqrt3.
INSTANTIATE_TEST_SUITE_P(
    HexagonalCylinder, LibraryTest,
    testing::ValuesIn(
        table("sdfHexagonalCylinder(probeA.xyz, probeA.w)",
              {{"OnAFlatSide", {1, 0, 5, 1}, {}, {0.0}, 1e-6},
               {"TowardACornerInside", {0, 1, 0, 1}, {}, {kSqrt3 / 2 - 1}, 1e-6},
               {"OnACorner", {0, static_cast<float>(-2 / kSqrt3), 0, 1}, {}, {0.0}, 1e-6},
               {"BeyondASlantedSide", {1, static_cast<float>(kSqrt3), 0, 1}, {}, {1.0}, 1e-6},
               {"AxisIsRadiusDeep", {0, 0, -4, 1}, {}, {-1.0}, 1e-6}})),
    test_support::CaseName{});

// probeB.xy holds the half sides; unbounded in z.
INSTANTIATE_TEST_SUITE_P(
    BoxCylinder, LibraryTest,
    testing::ValuesIn(table("sdfBoxCylinder(probeA.xyz, probeB.xy)",
                            {{"BesideAnEdgeIsExact", {1, 1, 7}, {0.5, 0.5}, {1 / kSqrt2}, 1e-6},
                             {"BeyondASide", {0, -0.75, -3}, {0.5, 0.5}, {0.25}, 1e-6},
                             {"AxisIsHalfSideDeep", {0, 0, 0}, {0.5, 0.5}, {-0.5}, 1e-6}})),
    test_support::CaseName{});

// probeA.xyz holds d1, d2 and the blend's width f.
INSTANTIATE_TEST_SUITE_P(
    SmoothMin, LibraryTest,
    testing::ValuesIn(
        table("sdfSmoothMin(probeA.x, probeA.y, probeA.z)",
              {{"EqualDistancesLieAQuarterWidthBelow", {1, 1, 0.5}, {}, {0.875}, 1e-6},
               {"SecondAWidthAboveGivesTheFirst", {0, 1, 0.5}, {}, {0.0}, 1e-6},
               {"FirstAWidthAboveGivesTheSecond", {1, 0, 0.5}, {}, {0.0}, 1e-6},
               // t = 0.5 - 0.5 (0.2 / 0.5) = 0.3: 0.7 * 0.2 + 0.3 * 0.4 - 0.5 * 0.3 * 0.7.
               {"WithinTheWidthBelowBoth", {0.2f, 0.4f, 0.5}, {}, {0.155}, 1e-6},
               {"WithinTheWidthSwapped", {0.4f, 0.2f, 0.5}, {}, {0.155}, 1e-6},
               {"NegativeDistancesAlike", {-1, -1, 0.5}, {}, {-1.125}, 1e-6}})),
    test_support::CaseName{});

TEST(SmoothMinSymmetry, SwappingTheDistancesGivesTheSameValue) {
    const effect_test::FragmentProbe probe(R"(void main() {
    gl_FragColor = vec4(sdfSmoothMin(probeA.x, probeA.y, probeA.z),
                        sdfSmoothMin(probeA.y, probeA.x, probeA.z), 0.0, 0.0);
})");
    ASSERT_EQ(probe.error(), "");
    const Vec4 pairs[] = {{0.2f, 0.4f, 0.5f},
                          {-0.3f, 0.1f, 0.5f},
                          {1.7f, 1.25f, 0.5f},
                          {0.05f, -0.02f, 0.1f},
                          {3.0f, -3.0f, 0.5f}};
    for (const Vec4& pair : pairs) {
        const Vec4 both = probe.evaluate(0.0f, pair);
        EXPECT_NEAR(both[0], both[1], 2e-7) << pair[0] << " " << pair[1];
    }
}

// The angle a = f z in radians, with probeA.w as f.
std::vector<double> twisted(double x, double y, double z, double f) {
    const double a = f * z;
    return {std::cos(a) * x - std::sin(a) * y, std::sin(a) * x + std::cos(a) * y, z};
}
std::vector<double> bent(double x, double y, double z, double f) {
    const double a = f * z;
    return {std::cos(a) * x - std::sin(a) * z, std::sin(a) * x + std::cos(a) * z, y};
}
constexpr float kQuarterTurn = 1.5708f;

INSTANTIATE_TEST_SUITE_P(
    Twist, LibraryTest,
    testing::ValuesIn(table(
        "spTwist(probeA.xyz, probeA.w)",
        {{"SliceAtZeroStaysWhateverF", {1, 2, 0, 3.0f}, {}, {1, 2, 0}, 1e-6},
         {"SliceAtZeroStaysForOtherF", {1, 2, 0, -0.7f}, {}, {1, 2, 0}, 1e-6},
         {"QuarterTurnUpTurnsXToY",
          {1, 0, kQuarterTurn, 1},
          {},
          twisted(1, 0, kQuarterTurn, 1),
          2e-6},
         {"SlantedPoint", {0.3f, -0.8f, 0.6f, 1.3f}, {}, twisted(0.3, -0.8, 0.6, 1.3), 2e-6}})),
    test_support::CaseName{});

// The turned pair (x, z) comes first and y last.
INSTANTIATE_TEST_SUITE_P(
    Bend, LibraryTest,
    testing::ValuesIn(
        table("spBend(probeA.xyz, probeA.w)",
              {{"AtZeroYMovesLast", {1, 2, 0, 0.25f}, {}, {1, 0, 2}, 1e-6},
               {"QuarterTurnUp", {1, 0, kQuarterTurn, 1}, {}, bent(1, 0, kQuarterTurn, 1), 2e-6},
               {"SlantedPoint", {0.3f, 0.2f, 1.0f, 0.25f}, {}, bent(0.3, 0.2, 1.0, 0.25), 2e-6}})),
    test_support::CaseName{});

TEST(Warps, QuarterTurnsMatchTheirRoundedFigures) {
    const std::vector<double> twist = twisted(1, 0, kQuarterTurn, 1);
    const std::vector<double> bend = bent(1, 0, kQuarterTurn, 1);
    const double twist_figures[] = {0, 1, 1.5708}, bend_figures[] = {-1.5708, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(twist[i], twist_figures[i], 1e-4);
        EXPECT_NEAR(bend[i], bend_figures[i], 1e-4);
    }
}

}  // namespace
