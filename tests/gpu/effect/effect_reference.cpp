/*
 * Double-precision models of the effect's fragment functions, which the GPU probe tests compare
 * against: vector helpers, the scene distance with its ground and sphere, the orbiting tilted
 * camera, sphere tracing, the hash, sample directions and ambient occlusion. The hash alone runs
 * in float, step by step, so its rounding follows the GPU's, and hash_tolerance bounds what
 * remains. occlusion_samples builds 32 lengths and direction seeds from that hash, while
 * ambient_occlusion takes any such table, so tests can feed it the GPU's own samples.
 */
#include "tests/gpu/effect/effect_reference.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace effect_reference {

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double s, Vec3 v) { return {s * v.x, s * v.y, s * v.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(Vec3 v) { return std::sqrt(dot(v, v)); }
Vec3 normalize(Vec3 v) { return (1.0 / length(v)) * v; }

SceneValue scene(Vec3 p, double time) {
    const double ground = p.z + 1.0;
    const double a = std::cos(1.2 * time);
    const double b = 10.0 * std::abs(std::sin(0.3 * time));
    const double c = 10.0 * std::abs(std::cos(0.2 * time));
    const double sphere =
        length(p) - 2.0 + 0.3 * std::atan(a * p.x) * std::atan(b * p.y) * std::atan(c * p.z);
    // Equal distances go to the ground (0); only a strictly nearer sphere gives 1.
    return {std::min(ground, sphere), ground <= sphere ? 0.0 : 1.0};
}

Vec3 camera_to_world(Vec3 v, double time) {
    const double tilt = kPi / 3.0;
    const Vec3 tilted{v.x, std::cos(tilt) * v.y - std::sin(tilt) * v.z,
                      std::sin(tilt) * v.y + std::cos(tilt) * v.z};
    const double turns = time - 2.0 * kPi * std::floor(time / (2.0 * kPi));
    const double theta = kPi / 24.0 + turns;
    return {std::cos(theta) * tilted.x - std::sin(theta) * tilted.y,
            std::sin(theta) * tilted.x + std::cos(theta) * tilted.y, tilted.z};
}

Ray camera_ray(double px, double py, double width, double height, double time) {
    const double x = 2.0 * px / width - 1.0;
    const double y = (2.0 * py / height - 1.0) * height / width;
    return {camera_to_world({0.0, 0.0, 6.0}, time), camera_to_world(normalize({x, y, -1.0}), time)};
}

Hit trace(const Ray& ray, double time) {
    double t = 0.0;
    for (int i = 0; i < kMaxNumSteps; ++i) {
        const SceneValue value = scene(ray.origin + t * ray.direction, time);
        // A hit returns the t before the step with the material at that point; negative distances
        // count as hits too.
        if (value.distance < kEpsilon) return {false, t, value.material};
        t += value.distance;
    }
    // With no hit after all steps the ray reports kMaxT and material 0, whatever t reached.
    return {true, kMaxT, 0.0};
}

namespace {

float fract(float x) { return x - std::floor(x); }

// The three components stay equal, so one stands for all; the dot product adds its three equal
// terms left to right.
float before_last_fract(float p) {
    float q = fract(p * 0.1031f);
    const float term = q * (q + 19.19f);
    q += (term + term) + term;
    return (q + q) * q;
}

}  // namespace

float hash(float p) { return fract(before_last_fract(p)); }

float hash_tolerance(float p) {
    const float value = before_last_fract(p);
    // Four spacings of the pre-fract value, since fract keeps its absolute error: in [64, 128) the
    // spacing is 2^-17, so 3.05e-5.
    return 4.0f * (std::nextafter(value, std::numeric_limits<float>::infinity()) - value);
}

Vec3 random_sphere_dir(double rx, double ry) {
    const double s = rx * kPi * 2.0;
    const double t = ry * 2.0 - 1.0;
    return (1.0 / std::sqrt(1.0 + t * t)) * Vec3{std::sin(s), std::cos(s), t};
}

Vec3 turned_into(Vec3 v, Vec3 dir) {
    const double side = dot(v, dir);
    // A v at right angles to dir gives the zero vector.
    return (side > 0.0 ? 1.0 : (side < 0.0 ? -1.0 : 0.0)) * v;
}

OcclusionSamples occlusion_samples() {
    OcclusionSamples samples{};
    for (int i = 0; i < 32; ++i) {
        // Sample 0 has length hash(0) * 4 = 0; each seed hashes the length plus 1 or plus 2.
        const float l = hash(static_cast<float>(i)) * 4.0f;
        samples[i] = {l, hash(l + 1.0f), hash(l + 2.0f)};
    }
    return samples;
}

double ambient_occlusion(Vec3 point, Vec3 normal, double time, const OcclusionSamples& samples) {
    constexpr double kMaxDist = 4.0;
    constexpr double kFalloff = 2.0;
    constexpr double kRad = 1.0 - 1.0 / 32.0;
    double ao = 0.0;
    for (const OcclusionSample& sample : samples) {
        const double l = sample.length;
        const Vec3 v = turned_into(random_sphere_dir(sample.rnd_x, sample.rnd_y), normal);
        const Vec3 rd = l * normalize(normal + kRad * v);
        const double d = scene(point + rd, time).distance;
        // Negative distances count as 0, so a sample adds at most l / 4 * 2; one farther out than
        // its length subtracts.
        ao += (l - std::max(d, 0.0)) / kMaxDist * kFalloff;
    }
    // Subtracting samples can push the factor above 1, and the clamp caps it.
    return std::clamp(1.0 - ao / 32.0, 0.0, 1.0);
}

// 0 at t = 0 and 1 - e^-1 = 0.632 at t = sqrt(1000) = 31.6.
double fog_share(double t) { return 1.0 - std::exp(-0.001 * t * t); }

}  // namespace effect_reference
