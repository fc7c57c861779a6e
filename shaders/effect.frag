#version 150
uniform float iGlobalTime;
uniform vec2 iResolution;
vec2 fragCoord;
vec4 fragColor;

in vec2 v_tex_coords;
uniform sampler2D tex;

#define SDF_SPHERE 0
#define SDF_BOX 1
#define SDF_ROUND_BOX 2
#define SDF_TETRAHEDRON 3
#define SDF_CUBE 4
#define SDF_OCTAHEDRON 5
#define SDF_DODECAHEDRON 6
#define SDF_ICOSAHEDRON 7
#define SDF_TORUS 8
#define SDF_CYLINDER 9
#define SDF_CONE 10
#define SDF_ELLIPSOID 11
#define SDF_CAPPED_CYLINDER 12
#define SDF_CAPPED_CONE 13
#define SDF_CAPSULE 14
#define SDF_TORUS_8_2 15
#define SDF_TORUS_8_8 16
#define SDF_UNION 17
#define SDF_INTERSECTION 18
#define SDF_DIFFERENCE 19
#define SDF_SMOOTH_UNION 20
#define SDF_SMOOTH_INTERSECTION 21
#define SDF_SMOOTH_DIFFERENCE 22
#define SDF_UNION_CAPSULES 23
#define SDF_PIPE_CYLINDERS 24
#define SDF_POLAR_CYLINDERS 25
#define SDF_TRIANGULAR_CYLINDER 26
#define SDF_HEXAGONAL_CYLINDER 27
#define SDF_DISPLACEMENT 28
#define SDF_TWIST 29
#define SDF_BEND 30
#define SDF_BOX_MINUS_CYLINDERS 31
#define SDF_STAR 32
#define SDF_HAMMER 33

// The compiled scene, one of the catalogue; SHOW_DISTANCE_FIELD 1 swaps the materials for the
// distance-field view.
#define SDF 28
#define SHOW_DISTANCE_FIELD 0

const float Pi = 3.14159265358;
const int MaxNumSteps = 256;
const float MaxT = 1024.0;
const float Epsilon = 0.001;
const int MaxNumSamples = 16;

#define HASHSCALE1 .1031

float hash(float p) {
    vec3 p3 = fract(vec3(p) * HASHSCALE1);
    p3 += dot(p3, p3.yzx + 19.19);
    return fract((p3.x + p3.y) * p3.z);
}

// Not an even spread: x and y are not scaled down toward the poles, so no direction comes
// within 45 degrees of the z axis.
vec3 randomSphereDir(vec2 rnd) {
    float s = rnd.x * Pi * 2.;
    float t = rnd.y * 2. - 1.;
    return vec3(sin(s), cos(s), t) / sqrt(1.0 + t * t);
}

// The zero vector when the random direction is perpendicular to dir.
vec3 randomHemisphereDir(vec3 dir, float i) {
    vec3 v = randomSphereDir(vec2(hash(i + 1.), hash(i + 2.)));
    return v * sign(dot(v, dir));
}

float vmin(vec2 v) {
    return min(v.x, v.y);
}

float vmin(vec3 v) {
    return min(v.x, min(v.y, v.z));
}

float vmax(vec2 v) {
    return max(v.x, v.y);
}

float vmax(vec3 v) {
    return max(v.x, max(v.y, v.z));
}

// Four square roots, not the three of an 8-norm: the level sets are the 8-norm's, but the value
// grows with the square root of the scale, so (16, 0) gives 4.
float length8(vec2 v) {
    vec2 v2 = v * v;
    vec2 v4 = v2 * v2;
    vec2 v8 = v4 * v4;
    return sqrt(sqrt(sqrt(sqrt(v8.x + v8.y))));
}

float length8(vec3 v) {
    vec3 v2 = v * v;
    vec3 v4 = v2 * v2;
    vec3 v8 = v4 * v4;
    return sqrt(sqrt(sqrt(sqrt(v8.x + v8.y + v8.z))));
}

const float Phi = 0.5 * (1.0 + sqrt(5.0));

// Each normal stands for two opposite faces: the polyhedra take the absolute value of its dot
// product with the point.
const vec3 gdfN01 = vec3(1.0, 0.0, 0.0);
const vec3 gdfN02 = vec3(0.0, 1.0, 0.0);
const vec3 gdfN03 = vec3(0.0, 0.0, 1.0);
const vec3 gdfN04 = normalize(vec3(1.0, 1.0, 1.0));
const vec3 gdfN05 = normalize(vec3(-1.0, 1.0, 1.0));
const vec3 gdfN06 = normalize(vec3(1.0, -1.0, 1.0));
const vec3 gdfN07 = normalize(vec3(1.0, 1.0, -1.0));
const vec3 gdfN08 = normalize(vec3(0.0, 1.0, Phi + 1.0));
const vec3 gdfN09 = normalize(vec3(0.0, -1.0, Phi + 1.0));
const vec3 gdfN10 = normalize(vec3(Phi + 1.0, 0.0, 1.0));
const vec3 gdfN11 = normalize(vec3(-Phi - 1.0, 0.0, 1.0));
const vec3 gdfN12 = normalize(vec3(1.0, Phi + 1.0, 0.0));
const vec3 gdfN13 = normalize(vec3(-1.0, Phi + 1.0, 0.0));
const vec3 gdfN14 = normalize(vec3(0.0, Phi, 1.0));
const vec3 gdfN15 = normalize(vec3(0.0, -Phi, 1.0));
const vec3 gdfN16 = normalize(vec3(1.0, 0.0, Phi));
const vec3 gdfN17 = normalize(vec3(-1.0, 0.0, Phi));
const vec3 gdfN18 = normalize(vec3(Phi, 1.0, 0.0));
const vec3 gdfN19 = normalize(vec3(-Phi, 1.0, 0.0));

// Exact inside, a bound outside, as every polyhedron here. No absolute values: each normal bounds
// one face. The corners are radius times (1, 1, -1), (-1, -1, -1), (-1, 1, 1) and (1, -1, 1).
float sdfTetrahedron(vec3 point, float radius) {
    float faceDistance = radius / sqrt(3.0);
    float d = dot(normalize(vec3(1.0, 1.0, 1.0)), point) - faceDistance;
    d = max(d, dot(normalize(vec3(-1.0, -1.0, 1.0)), point) - faceDistance);
    d = max(d, dot(normalize(vec3(1.0, -1.0, -1.0)), point) - faceDistance);
    d = max(d, dot(normalize(vec3(-1.0, 1.0, -1.0)), point) - faceDistance);
    return d;
}

// Exact inside, a bound outside: near edges and corners it underestimates.
float sdfCube(vec3 point, float radius) {
    float d = abs(dot(gdfN01, point));
    d = max(d, abs(dot(gdfN02, point)));
    d = max(d, abs(dot(gdfN03, point)));
    return d - radius;
}

// Exact inside, a bound outside.
float sdfOctahedron(vec3 point, float radius) {
    float d = abs(dot(gdfN04, point));
    d = max(d, abs(dot(gdfN05, point)));
    d = max(d, abs(dot(gdfN06, point)));
    d = max(d, abs(dot(gdfN07, point)));
    return d - radius;
}

// Exact inside, a bound outside.
float sdfDodecahedron(vec3 point, float radius) {
    float d = abs(dot(gdfN14, point));
    d = max(d, abs(dot(gdfN15, point)));
    d = max(d, abs(dot(gdfN16, point)));
    d = max(d, abs(dot(gdfN17, point)));
    d = max(d, abs(dot(gdfN18, point)));
    d = max(d, abs(dot(gdfN19, point)));
    return d - radius;
}

// Exact inside, a bound outside.
float sdfIcosahedron(vec3 point, float radius) {
    float d = abs(dot(gdfN04, point));
    d = max(d, abs(dot(gdfN05, point)));
    d = max(d, abs(dot(gdfN06, point)));
    d = max(d, abs(dot(gdfN07, point)));
    d = max(d, abs(dot(gdfN08, point)));
    d = max(d, abs(dot(gdfN09, point)));
    d = max(d, abs(dot(gdfN10, point)));
    d = max(d, abs(dot(gdfN11, point)));
    d = max(d, abs(dot(gdfN12, point)));
    d = max(d, abs(dot(gdfN13, point)));
    return d - radius;
}

// Exact.
float sdfTorus(vec3 point, float radius1, float radius2) {
    vec2 d = vec2(length(point.xy) - radius1, point.z);
    return length(d) - radius2;
}

// Not a bound: length8 is a sixteenth root, so the tube's surface lies where the 8-norm of d is
// radius2 squared.
float sdfTorus82(vec3 point, float radius1, float radius2) {
    vec2 d = vec2(length(point.xy) - radius1, point.z);
    return length8(d) - radius2;
}

// Not a bound, as sdfTorus82; the ring is centred where the 8-norm of point.xy is radius1
// squared.
float sdfTorus88(vec3 point, float radius1, float radius2) {
    vec2 d = vec2(length8(point.xy) - radius1, point.z);
    return length8(d) - radius2;
}

// Exact.
float sdfSphere(vec3 point, float radius) {
    return length(point) - radius;
}

// Exact inside, a bound outside: the surface of sdfBox without its square root.
float sdfBox2(vec3 point, vec3 size) {
    return vmax(abs(point) - size);
}

// Exact; size holds the half extents.
float sdfBox(vec3 point, vec3 size) {
    vec3 d = abs(point) - size;
    return length(max(d, 0.0)) + min(vmax(d), 0.0);
}

// Exact: half extents size plus radius, edges and corners rounded with radius.
float sdfRoundBox(vec3 point, vec3 size, float radius) {
    return sdfBox(point, size) - radius;
}

// Exact when the normal has unit length.
float sdfPlane(vec3 point, vec3 normal, float offset) {
    return dot(normal, point) - offset;
}

// A bound, exact when the three semi-axes are equal.
float sdfEllipsoid(vec3 point, vec3 size) {
    return vmin(size) * (length(point / size) - 1.0);
}

// A bound.
float sdfEllipsoid8(vec3 point, vec3 size) {
    return vmin(size) * (length8(point / size) - 1.0);
}

// Exact: the segment from point1 to point2 thickened by radius.
float sdfCapsule(vec3 point, vec3 point1, vec3 point2, float radius) {
    vec3 u = point - point1;
    vec3 v = point2 - point1;
    float h = clamp(dot(u, v) / dot(v, v), 0.0, 1.0);
    return length(u - h * v) - radius;
}

// Exact; unbounded along z.
float sdfCylinder(vec3 point, float radius) {
    return length(point.xy) - radius;
}

// Exact; height is the half height.
float sdfCappedCylinder(vec3 point, float radius, float height) {
    vec2 d = abs(vec2(length(point.xy), point.z)) - vec2(radius, height);
    return min(vmax(d), 0.0) + length(max(d, 0.0));
}

// A bound when u has length 1, since the value scales with it. Apex at the origin; the solid
// lies below it and opens toward -z.
float sdfCone(vec3 point, vec2 u) {
    float rho = length(point.xy);
    return dot(u, vec2(rho, point.z));
}

// The cone of sdfCone with its tip cut off by the plane z = -size: the cap is the flat disc of
// radius size * u.y / u.x that far below the apex. A bound when u has length 1.
float sdfCappedCone(vec3 point, vec2 u, float size) {
    return max(sdfCone(point, u), point.z + size);
}

// Exact inside, a bound outside. The faces lie radius / sqrt(3) from the axis, not radius.
float sdfTriangularCylinder(vec3 point, float radius) {
    float s3 = sqrt(3.0);
    float faceDistance = radius / s3;
    float d = dot(vec2(0.0, 1.0), point.xy) - faceDistance;
    d = max(d, dot(0.5 * vec2(-s3, -1.0), point.xy) - faceDistance);
    d = max(d, dot(0.5 * vec2(s3, -1.0), point.xy) - faceDistance);
    return d;
}

// Exact: the box of sdfBox in two dimensions, a rectangular prism unbounded along z.
float sdfBoxCylinder(vec3 point, vec2 size) {
    vec2 d = abs(point.xy) - size;
    return length(max(d, 0.0)) + min(vmax(d), 0.0);
}

// Exact inside, a bound outside; flat sides at x = -radius and x = radius.
float sdfHexagonalCylinder(vec3 point, float radius) {
    float s3 = sqrt(3.0);
    float d = abs(dot(0.5 * vec2(1.0, s3), point.xy));
    d = max(d, abs(dot(0.5 * vec2(-1.0, s3), point.xy)));
    d = max(d, abs(dot(vec2(-1.0, 0.0), point.xy)));
    return d - radius;
}

// Below both distances by up to f / 4 where they are within f of each other; symmetric.
float sdfSmoothMin(float d1, float d2, float f) {
    float t = clamp(0.5 - 0.5 * (d2 - d1) / f, 0.0, 1.0);
    return mix(d1, d2, t) - f * t * (1.0 - t);
}

float sdfBackground(vec3 point) {
    return sdfPlane(point, vec3(0.0, 0.0, 1.0), -1.0);
}

// Turns each slice of constant z about the z axis by f * z, so a shape evaluated in the result
// is seen turned the other way.
vec3 spTwist(vec3 point, float f) {
    float a = f * point.z;
    float c = cos(a);
    float s = sin(a);
    mat2 R = mat2(c, s, -s, c);
    return vec3(R * point.xy, point.z);
}

// Turns the pair (x, z) by f * z; the turned pair comes first and the unchanged y last.
vec3 spBend(vec3 point, float f) {
    float a = f * point.z;
    float c = cos(a);
    float s = sin(a);
    mat2 R = mat2(c, s, -s, c);
    return vec3(R * point.xz, point.y);
}

// A name that the text does not define counts as 0 in a preprocessor test; read here as well, it
// stops the build instead of compiling scene 0 or the material view in silence.
const int compiledScene = SDF;
const int compiledView = SHOW_DISTANCE_FIELD;

float sdfForeground(vec3 point) {
#if SDF == SDF_SPHERE
    return sdfSphere(point, 1.0);
#elif SDF == SDF_BOX
    return sdfBox(point, vec3(0.5, 0.75, 1.0));
#elif SDF == SDF_ROUND_BOX
    return sdfRoundBox(point, vec3(0.375, 0.5, 0.75), 0.125);
#elif SDF == SDF_TETRAHEDRON
    return sdfTetrahedron(point, 1.0);
#elif SDF == SDF_CUBE
    return sdfCube(point, 1.0);
#elif SDF == SDF_OCTAHEDRON
    return sdfOctahedron(point, 0.5);
#elif SDF == SDF_DODECAHEDRON
    return sdfDodecahedron(point, 0.75);
#elif SDF == SDF_ICOSAHEDRON
    return sdfIcosahedron(point, 0.75);
#elif SDF == SDF_TORUS
    return sdfTorus(point, 1.0, 1.0 / 2.5);
#elif SDF == SDF_CYLINDER
    return sdfCylinder(point, 1.0);
#elif SDF == SDF_CONE
    return sdfCone(point, normalize(vec2(1.0, 1.0)));
#elif SDF == SDF_ELLIPSOID
    return sdfEllipsoid(point, vec3(1.5, 0.75, 1.0));
#elif SDF == SDF_CAPPED_CYLINDER
    return sdfCappedCylinder(point, 0.75, 1.0);
#elif SDF == SDF_CAPPED_CONE
    // The cone of scene 10 with its tip cut off 0.25 below the apex: a flat top of radius 0.25
    // that widens at 45 degrees to radius 1 at the ground.
    return sdfCappedCone(point, normalize(vec2(1.0, 1.0)), 0.25);
#elif SDF == SDF_CAPSULE
    return sdfCapsule(point, vec3(-1.0, 0.0, 0.0), vec3(1.0, 0.0, 0.0), 0.5);
#elif SDF == SDF_TORUS_8_2
    return sdfTorus82(point, 1.0, 1.0 / 2.5);
#elif SDF == SDF_TORUS_8_8
    return sdfTorus88(point, 1.0, 1.0 / 2.5);
#elif SDF == SDF_UNION
    float d1 = sdfCappedCylinder(point, 0.75, 1.0);
    float d2 = sdfTorus(point, 0.75, 1.0 / 2.5);
    return min(d1, d2);
#elif SDF == SDF_INTERSECTION
    float d1 = sdfCappedCylinder(point, 0.75, 1.0);
    float d2 = sdfTorus(point, 0.75, 1.0 / 2.5);
    return max(d1, d2);
#elif SDF == SDF_DIFFERENCE
    float d1 = sdfCappedCylinder(point, 0.75, 1.0);
    float d2 = sdfTorus(point, 0.75, 1.0 / 2.5);
    return max(d1, -d2);
#elif SDF == SDF_SMOOTH_UNION
    float d1 = sdfCappedCylinder(point, 0.75, 1.0);
    float d2 = sdfTorus(point, 0.75, 1.0 / 2.5);
    return sdfSmoothMin(d1, d2, 0.5);
#elif SDF == SDF_SMOOTH_INTERSECTION
    // max(d1, d2) with the width of scene 20's blend: the smooth minimum of the negated distances.
    float d1 = sdfCappedCylinder(point, 0.75, 1.0);
    float d2 = sdfTorus(point, 0.75, 1.0 / 2.5);
    return -sdfSmoothMin(-d1, -d2, 0.5);
#elif SDF == SDF_SMOOTH_DIFFERENCE
    // max(d1, -d2), blended in the same way.
    float d1 = sdfCappedCylinder(point, 0.75, 1.0);
    float d2 = sdfTorus(point, 0.75, 1.0 / 2.5);
    return -sdfSmoothMin(-d1, d2, 0.5);
#elif SDF == SDF_UNION_CAPSULES
    float d1 = sdfCapsule(point, vec3(-1.0, 0.0, 0.0), vec3(1.0, 0.0, 0.0), 0.25);
    float d2 = sdfCapsule(point, vec3(0.0, -1.0, 0.0), vec3(0.0, 1.0, 0.0), 0.25);
    float d3 = sdfCapsule(point, vec3(0.0, 0.0, -1.0), vec3(0.0, 0.0, 1.0), 0.25);
    return min(d1, min(d2, d3));
#elif SDF == SDF_PIPE_CYLINDERS
    // A tube around the curve where the two cylinder surfaces cross.
    float d1 = sdfCylinder(point, 0.75);
    float d2 = sdfCylinder(point.yzx - vec3(0.75, 0.0, 0.0), 0.75);
    return length(vec2(d1, d2)) - 0.25;
#elif SDF == SDF_POLAR_CYLINDERS
    // The angle folded into the sector about +x gives six spokes, one every 60 degrees.
    float theta = atan(point.y, point.x);
    theta = mod(theta + Pi / 6.0, Pi / 3.0) - Pi / 6.0;
    float r = length(point.xy);
    point.xy = r * vec2(cos(theta), sin(theta));
    return sdfCylinder(point.yzx, 0.5);
#elif SDF == SDF_TRIANGULAR_CYLINDER
    return sdfTriangularCylinder(point, 1.0);
#elif SDF == SDF_HEXAGONAL_CYLINDER
    return sdfHexagonalCylinder(point, 1.0);
#elif SDF == SDF_DISPLACEMENT
    // Neither exact nor a bound: the displacement steepens the field up to about 4.8 times.
    float d1 = sdfSphere(point, 2.0);
    float a = cos(abs(iGlobalTime * 0.3) * 4.);
    float b = abs(sin(iGlobalTime * 0.3) * 10.);
    float c = abs(cos(iGlobalTime * 0.2) * 10.);
    float d2 = 0.3 * atan(a * point.x) * atan(b * point.y) * atan(c * point.z);
    return d1 + d2;
#elif SDF == SDF_TWIST
    point = spTwist(point, 1.0);
    return sdfRoundBox(point, vec3(0.375, 0.5, 0.75), 0.125);
#elif SDF == SDF_BEND
    // The box sees the warp's result in its own order, (x', z', y).
    point = spBend(point, 0.25);
    return sdfRoundBox(point, vec3(0.375, 0.5, 0.75), 0.125);
#elif SDF == SDF_BOX_MINUS_CYLINDERS
    // Built along z where the world has y, so the three holes run through the plate's thickness.
    point = point.xzy;
    float d1 = sdfRoundBox(point, vec3(2.25, 0.75, 0.5), 0.125);
    float d2 = sdfCylinder(point - vec3(1.5, 0.0, 0.0), 0.5);
    float d3 = sdfBoxCylinder(point, vec2(0.5, 0.5));
    float d4 = sdfHexagonalCylinder(point + vec3(1.5, 0.0, 0.0), 0.5);
    float d234 = -min(d2, min(d3, d4));
    // The plate outside the holes, its inner edges rounded with r.
    float r = 0.0625;
    vec2 u = vec2(max(r + d1, 0.0), max(r + d234, 0.0));
    return min(-r, max(d1, d234)) + length(u);
#elif SDF == SDF_STAR
    // Folded into one of five sectors about the y axis and mirrored in x and y, one plane makes
    // every face of the star.
    float theta = atan(point.x, point.z);
    theta = mod(theta + Pi / 5.0, Pi / 2.5) - Pi / 5.0;
    float r = length(point.xz);
    point.z = r * cos(theta);
    point.x = r * sin(theta);
    point.xy = abs(point.xy);
    return sdfPlane(point, normalize(vec3(3.0, 5.0, 1.0)), 0.2);
#elif SDF == SDF_HAMMER
    float d1 = sdfRoundBox(point - vec3(0.0, 0.0, 0.6), vec3(0.5, 0.2, 0.2), 0.05);
    float d2 = sdfCappedCylinder(point - vec3(0.0, 0.0, 0.05), 0.1, 0.85);
    float d3 = sdfTorus(point.zxy + vec3(0.8, 0.0, 0.0), 0.13, 0.02);
    return min(d1, min(d2, d3));
#else
#error SDF names no scene: set it to one of the catalogue values SDF_SPHERE 0 to SDF_HAMMER 33
#endif
}

// A tie goes to the ground.
vec2 sdf(vec3 point) {
    float d1 = sdfBackground(point);
    float d2 = sdfForeground(point);
    return vec2(min(d1, d2), d1 <= d2 ? 0.0 : 1.0);
}

// Every pixel uses the same 32 sample lengths and raw directions; each direction is seeded with
// its length, and only its turn into the normal's half-space depends on the point.
float ambientOcclusion(vec3 p, vec3 n, float maxDist, float falloff) {
    const int nbIte = 32;
    const float nbIteInv = 1. / float(nbIte);
    const float rad = 1. - 1. * nbIteInv;
    float ao = 0.0;
    for (int i = 0; i < nbIte; i++) {
        float l = hash(float(i)) * maxDist;
        vec3 rd = normalize(n + randomHemisphereDir(n, l) * rad) * l;
        ao += (l - max(sdf(p + rd).x, 0.0)) / maxDist * falloff;
    }
    return clamp(1.0 - ao * nbIteInv, 0.0, 1.0);
}

// The normalisation removes the scale, so the differences are not divided by the offset.
vec3 sdfNormal(vec3 point) {
    vec3 h = Epsilon * vec3(1.0, 0.0, 0.0);
    return normalize(vec3(sdf(point + h.xyz).x - sdf(point - h.xyz).x,
                          sdf(point + h.zxy).x - sdf(point - h.zxy).x,
                          sdf(point + h.yzx).x - sdf(point - h.yzx).x));
}

// Whole steps: the compiled field is not a bound, so a march may stop a little inside a surface.
vec2 intersect(vec3 origin, vec3 direction) {
    float t = 0.0;
    for (int i = 0; i < MaxNumSteps; i++) {
        vec2 d = sdf(origin + t * direction);
        if (d.x < Epsilon) {
            return vec2(t, d.y);
        }
        t += d.x;
    }
    return vec2(MaxT, 0.0);
}

// I + sin(theta) K + (1 - cos(theta)) K K, K the cross-product matrix of w; mat3 takes columns.
mat3 getRotation(float theta, vec3 w) {
    mat3 k = mat3(0.0, w.z, -w.y, -w.z, 0.0, w.x, w.y, -w.x, 0.0);
    return mat3(1.0) + sin(theta) * k + (1.0 - cos(theta)) * k * k;
}

// Both axes take the width's scale, so a wider window shows less above and below.
void getRay(vec2 pixel, out vec3 origin, out vec3 direction) {
    vec2 xy = 2.0 * (pixel / iResolution) - vec2(1.0, 1.0);
    xy.y *= iResolution.y / iResolution.x;
    origin = vec3(0.0, 0.0, 6.0);
    direction = normalize(vec3(xy.x, xy.y, -1.0));
    float theta = Pi / 24.0 + mod(iGlobalTime, 2.0 * Pi);
    mat3 rotation = getRotation(theta, vec3(0.0, 0.0, 1.0))
                  * getRotation(Pi / 3.0, vec3(1.0, 0.0, 0.0));
    origin = rotation * origin;
    direction = rotation * direction;
}

// The direction in which the light travels.
const vec3 lightVector = normalize(vec3(1.0, 1.0, -1.0));

float intersectShadow(vec3 origin, vec3 direction, float minT, float maxT, float k) {
    float t = minT;
    float s = 1.0;
    if (t >= maxT) {
        return s;
    }
    for (int i = 0; i < MaxNumSteps; i++) {
        float d = sdf(origin + t * direction).x;
        if (d < Epsilon) {
            return 0.0;
        }
        s = min(s, k * d / t);
        t += d;
        if (t >= maxT) {
            return s;
        }
    }
    return s;
}

// Scenes whose fields overstate the distance near their surface start the march farther out, so
// that it does not stop on the surface it leaves.
float shadow(vec3 point) {
#if SDF == SDF_PIPE_CYLINDERS || SDF == SDF_DISPLACEMENT || SDF == SDF_TWIST || SDF == SDF_BEND || SDF == SDF_STAR
    const float minT = 0.5;
#else
    const float minT = 0.01;
#endif
    return intersectShadow(point, -lightVector, minT, 8.0, 2.0);
}

#if SHOW_DISTANCE_FIELD == 1
// A Gaussian of width s.
float decay(float s, float x) {
    float y = x / s;
    return exp(-y * y);
}

// The contour map of the foreground's distance alone: bands by whole units, blue next to the
// surface and turning toward olive farther out, with a thin black line at every whole distance.
vec3 sampleTexture(vec3 texcoord) {
    const vec3 fgColor0 = vec3(0.625, 0.625, 0.125);
    const vec3 fgColor1 = vec3(0.125, 0.125, 0.625);
    const vec3 bgColor = vec3(0.0, 0.0, 0.0);
    const float sigma = 0.02;
    float d = sdfForeground(texcoord);
    float fgAlpha = exp(-0.1875 * floor(d));
    vec3 fgColor = mix(fgColor0, fgColor1, fgAlpha);
    float x = mod(d + 0.5, 1.0) - 0.5;
    float alpha = decay(sigma, x);
    return mix(fgColor, bgColor, alpha);
}

// The mean over a regular grid from the point toward its two neighbours, 16 samples per world
// unit on each axis up to MaxNumSamples. The loops keep their constant bound and test inside, so
// the work stays bounded whatever the footprint.
vec3 sampleTexture(vec3 texCoord, vec3 texCoordDx, vec3 texCoordDy) {
    vec3 DtexCoordDx = texCoordDx - texCoord;
    vec3 DtexCoordDy = texCoordDy - texCoord;
    int sizeX = 1 + int(clamp(16.0 * length(DtexCoordDx), 0.0, float(MaxNumSamples - 1)));
    int sizeY = 1 + int(clamp(16.0 * length(DtexCoordDy), 0.0, float(MaxNumSamples - 1)));
    vec3 texCoord0 = texCoord;
    vec3 sum = vec3(0.0, 0.0, 0.0);
    for (int i = 0; i < MaxNumSamples; i++) {
        for (int j = 0; j < MaxNumSamples; j++) {
            if (i < sizeX && j < sizeY) {
                sum += sampleTexture(texCoord0 + float(i) / float(sizeX) * DtexCoordDx
                                     + float(j) / float(sizeY) * DtexCoordDy);
            }
        }
    }
    return sum / float(sizeX * sizeY);
}

// At the ground's rim a neighbouring pixel met the foreground, missed, or ran none of the
// ground's code, and the derivative then compares the hit point with no point of the ground or
// is undefined. A footprint vector that leaves the plane (two ground hits lie within Epsilon of
// it), or is not finite, counts as none: the pixel takes its own point's colour on that axis.
vec3 groundFootprint(vec3 delta) {
    return abs(delta.z) < 0.01 && length(delta) < MaxT ? delta : vec3(0.0, 0.0, 0.0);
}
#elif SHOW_DISTANCE_FIELD != 0
#error SHOW_DISTANCE_FIELD names no view: set it to 0 for the materials or 1 for the distance field
#endif

// Not clamped: components above 1 occur.
vec3 shade(vec3 point, vec3 normal, vec3 eye, float m) {
    vec3 ambient;
    vec3 diffuse;
    vec3 specular;
    float shininess;
    if (m == 0.0) {
#if SHOW_DISTANCE_FIELD == 0
        ambient = vec3(0.1, 0.2, 0.3);
#endif
#if SHOW_DISTANCE_FIELD == 1
        vec3 texCoord = point;
        vec3 texCoordDx = texCoord + groundFootprint(dFdx(texCoord));
        vec3 texCoordDy = texCoord + groundFootprint(dFdy(texCoord));
        ambient = sampleTexture(texCoord, texCoordDx, texCoordDy);
#endif
        diffuse = vec3(0.5, 1.0, 1.0);
        specular = vec3(0.9, 0.9, 0.1);
        shininess = 8.0;
    } else if (m == 1.0) {
#if SHOW_DISTANCE_FIELD == 0
        ambient = vec3(0.4, 0.075, 0.1);
        diffuse = vec3(0.55, 0.3, 0.5);
        specular = vec3(0.9, 0.8, 0.4);
        shininess = 10.0;
#endif
#if SHOW_DISTANCE_FIELD == 1
        // Cells of 0.5 fixed in world space; mod gives 0 or 1 for negative cell numbers too.
        float i = floor(2.0 * point.x);
        float j = floor(2.0 * point.y);
        float k = floor(2.0 * point.z);
        float c = mod(i + j + k, 2.0);
        ambient = c == 0.0 ? vec3(0.6, 0.6, 0.6) : vec3(0.2, 0.2, 0.2);
        diffuse = vec3(0.2, 0.2, 0.2);
        // A grey highlight keeps the cells grey and still shows their shape.
        specular = vec3(0.5, 0.5, 0.5);
        shininess = 10.0;
#endif
    }
    vec3 eyeDirection = normalize(point - eye);
    vec3 eyeReflected = reflect(eyeDirection, normal);
    // The base and both light terms fall with the shadow; the ambient colour does not.
    vec3 color = vec3(0.1, 0.1, 0.1);
    color += diffuse * max(dot(normal, -lightVector), 0.0);
    color += specular * pow(max(dot(eyeReflected, -lightVector), 0.0), shininess);
    color *= shadow(point);
    color += ambient;
    color *= ambientOcclusion(point, normal, 4., 2.0);
    return color;
}

void main() {
    fragCoord = gl_FragCoord.xy;
    vec3 origin;
    vec3 direction;
    getRay(fragCoord, origin, direction);
    fragColor = vec4(0.0, 0.0, 0.0, 1.0);
    vec2 hit = intersect(origin, direction);
    // A miss stays opaque black, without fog or logo.
    if (hit.x >= MaxT) {
        gl_FragColor = fragColor;
        return;
    }
    vec3 point = origin + hit.x * direction;
    vec3 normal = sdfNormal(point);
    vec3 color = shade(point, normal, origin, hit.y);
    float fog = 1.0 - exp(-0.001 * hit.x * hit.x);
    fragColor.rgb = mix(color, vec3(0.05, 0.05, 0.05), fog);
    // Added to all four components: the alpha reaches 2.0 where the logo is opaque.
    fragColor += texture(tex, v_tex_coords);
    gl_FragColor = fragColor;
}