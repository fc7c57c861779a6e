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

// Exact.
float sdfSphere(vec3 point, float radius) {
    return length(point) - radius;
}

// Exact when the normal has unit length.
float sdfPlane(vec3 point, vec3 normal, float offset) {
    return dot(normal, point) - offset;
}

float sdfBackground(vec3 point) {
    return sdfPlane(point, vec3(0.0, 0.0, 1.0), -1.0);
}

float sdfForeground(vec3 point) {
#if SDF == SDF_SPHERE
#elif SDF == SDF_BOX
#elif SDF == SDF_ROUND_BOX
#elif SDF == SDF_TETRAHEDRON
#elif SDF == SDF_CUBE
#elif SDF == SDF_OCTAHEDRON
#elif SDF == SDF_DODECAHEDRON
#elif SDF == SDF_ICOSAHEDRON
#elif SDF == SDF_TORUS
#elif SDF == SDF_CYLINDER
#elif SDF == SDF_CONE
#elif SDF == SDF_ELLIPSOID
#elif SDF == SDF_CAPPED_CYLINDER
#elif SDF == SDF_CAPPED_CONE
#elif SDF == SDF_CAPSULE
#elif SDF == SDF_TORUS_8_2
#elif SDF == SDF_TORUS_8_8
#elif SDF == SDF_UNION
#elif SDF == SDF_INTERSECTION
#elif SDF == SDF_DIFFERENCE
#elif SDF == SDF_SMOOTH_UNION
#elif SDF == SDF_UNION_CAPSULES
#elif SDF == SDF_PIPE_CYLINDERS
#elif SDF == SDF_POLAR_CYLINDERS
#elif SDF == SDF_TRIANGULAR_CYLINDER
#elif SDF == SDF_HEXAGONAL_CYLINDER
#elif SDF == SDF_DISPLACEMENT
    // Neither exact nor a bound: the displacement steepens the field up to about 4.8 times.
    float d1 = sdfSphere(point, 2.0);
    float a = cos(abs(iGlobalTime * 0.3) * 4.);
    float b = abs(sin(iGlobalTime * 0.3) * 10.);
    float c = abs(cos(iGlobalTime * 0.2) * 10.);
    float d2 = 0.3 * atan(a * point.x) * atan(b * point.y) * atan(c * point.z);
    return d1 + d2;
#elif SDF == SDF_TWIST
#elif SDF == SDF_BEND
#elif SDF == SDF_BOX_MINUS_CYLINDERS
#elif SDF == SDF_STAR
#elif SDF == SDF_HAMMER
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