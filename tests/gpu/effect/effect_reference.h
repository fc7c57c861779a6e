// An independent model of the effect's picture on the processor, written from the effect's own
// definitions, to give the GPU tests their expected values: the scene with its ground and
// displaced sphere, the circling camera, the sphere tracer, the hash and its random directions,
// and the ambient occlusion. Geometry runs in double; the hash family runs in float, step by step,
// because its last bits decide its result. No GL; any thread.
#pragma once

#include <array>

namespace effect_reference {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kEpsilon = 0.001;
inline constexpr double kMaxT = 1024.0;
inline constexpr int kMaxNumSteps = 256;

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};
Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(double s, Vec3 v);
double dot(Vec3 a, Vec3 b);
double length(Vec3 v);
Vec3 normalize(Vec3 v);

// The ground z = -1 and the displaced sphere of radius 2 at time `time`; a tie is the ground's.
struct SceneValue {
    double distance;
    double material;  // 0 ground, 1 sphere
};
SceneValue scene(Vec3 point, double time);

// The rotation that takes camera space to the world at `time`: a turn of 60 degrees about x,
// then of pi/24 + (time mod 2 pi) about z.
Vec3 camera_to_world(Vec3 v, double time);

struct Ray {
    Vec3 origin;
    Vec3 direction;
};
// The ray of the pixel centre (px, py), counted in pixels from the lower-left corner.
Ray camera_ray(double px, double py, double width, double height, double time);

struct Hit {
    bool miss;
    double t;
    double material;
};
// Whole steps of the scene distance from t = 0, at most 256; a hit is a distance below 0.001.
Hit trace(const Ray& ray, double time);

float hash(float p);
// Four float steps at the size of the value that the hash's last fract takes: what one rounding
// more or less on the way (a fused multiply-add, another order of the dot product) can change.
float hash_tolerance(float p);

Vec3 random_sphere_dir(double rx, double ry);
// v when it points into the half-space of dir, -v when away, zero when perpendicular.
Vec3 turned_into(Vec3 v, Vec3 dir);

// One occlusion sample: its length l = 4 hash(i) and the pair (hash(l + 1), hash(l + 2)) of its
// random direction. The pair hangs on the last bits of l, so a GPU and this model can choose
// different directions for the same sample; pass the GPU's own samples for a close comparison.
struct OcclusionSample {
    float length;
    float rnd_x;
    float rnd_y;
};
using OcclusionSamples = std::array<OcclusionSample, 32>;
OcclusionSamples occlusion_samples();

// 32 samples of lengths below maxDist 4, each weighing its shortfall times falloff 2 / maxDist.
double ambient_occlusion(Vec3 point, Vec3 normal, double time, const OcclusionSamples& samples);

// The share of the fog colour at distance t.
double fog_share(double t);

}  // namespace effect_reference
