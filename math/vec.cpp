/*
 * Turns points about a centre with table sines and does component-wise vector arithmetic. Sums and
 * products are formed in double and narrowed when stored as float. The rotations overwrite the
 * point in place, so they take its offsets from the centre before writing any component.
 */
#include "math/vec.h"

#include "math/scalar.h"
#include "math/sine.h"

void rotate2i(Vec2i* point, int32_t cx, int32_t cy, float angle) {
    // An angle smaller than one table step, about 0.00307 radians, has sine 0.
    double sn = fast_sin(angle);
    double cs = fast_cos(angle);
    double dx = double(point->x) - cx;
    double dy = double(point->y) - cy;
    // Truncation toward zero: repeated small turns drift toward the centre.
    point->x = int32_t(cs * dx + cx - sn * dy);
    point->y = int32_t(sn * dx + cs * dy + cy);
}

void rotate2f(Vec2* point, float cx, float cy, float angle) {
    double sn = fast_sin(angle);
    double cs = fast_cos(angle);
    float dx = float(double(point->x) - cx);
    float dy = float(double(point->y) - cy);
    point->x = float(cx + cs * dx - sn * dy);
    point->y = float(sn * dx + cs * dy + cy);
}

void rotate3(Vec3* point, float cx, float cy, float cz, float ax, float ay, float az) {
    double sa = fast_sin(ax), ca = fast_cos(ax);
    double sb = fast_sin(ay), cb = fast_cos(ay);
    double sc = fast_sin(az), cc = fast_cos(az);
    float dx = float(double(point->x) - cx);
    float dy = float(double(point->y) - cy);
    float dz = float(double(point->z) - cz);
    // centre + Rx(ax) Ry(ay) Rz(az) d, multiplied out.
    point->x = float(cb * (cc * dx - sc * dy) + (cx + sb * dz));
    // With ay and az zero this reduces to cy + ca * dy - sa * dz, the plain turn about x.
    point->y = float(dx * (sa * sb * cc + ca * sc) + dy * (ca * cc - sa * sb * sc) + (cy - sa * cb * dz));
    point->z = float(dx * (sa * sc - ca * sb * cc) + dy * (ca * sb * sc + sa * cc) + (cz + ca * cb * dz));
}

// t is not clamped: 1.5 lands half the distance beyond b.
Vec2 lerp2(Vec2 a, Vec2 b, float t) {
    return {float(lerp(a.x, b.x, t)), float(lerp(a.y, b.y, t))};
}

Vec3 lerp3(Vec3 a, Vec3 b, float t) {
    return {float(lerp(a.x, b.x, t)), float(lerp(a.y, b.y, t)), float(lerp(a.z, b.z, t))};
}

Vec3 vec3_neg(Vec3 v) {
    return {-v.x, -v.y, -v.z};
}

Vec3 vec3_add(Vec3 a, Vec3 b) {
    return {float(double(a.x) + b.x), float(double(a.y) + b.y), float(double(a.z) + b.z)};
}

// One rounding per component, where two vec3_add calls would round twice.
Vec3 vec3_add3(Vec3 a, Vec3 b, Vec3 e) {
    return {float(double(a.x) + b.x + e.x), float(double(a.y) + b.y + e.y), float(double(a.z) + b.z + e.z)};
}

Vec3 vec3_sub(Vec3 a, Vec3 b) {
    return {float(double(a.x) - b.x), float(double(a.y) - b.y), float(double(a.z) - b.z)};
}

double vec3_dot(Vec3 a, Vec3 b) {
    // Stays double so that callers can compare squared lengths without a float rounding.
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

// Order matters: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them flips the sign.
Vec3 vec3_cross(Vec3 a, Vec3 b) {
    return {float(double(a.y) * b.z - double(a.z) * b.y), float(double(a.z) * b.x - double(a.x) * b.z),
            float(double(a.x) * b.y - double(a.y) * b.x)};
}

Vec3 vec3_scale(Vec3 v, float s) {
    return {float(double(v.x) * s), float(double(v.y) * s), float(double(v.z) * s)};
}

Vec3 vec3_normalize(Vec3 v) {
    // One Newton step of the fast inverse square root: no division needed,
    // and the zero vector comes out zero since fast_inv_sqrt(0) is finite.
    float q = float(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    // For (3, 0, 4), q is 25 and k about 0.2, giving roughly (0.6, 0, 0.8).
    double k = fast_inv_sqrt(q);
    return {float(v.x * k), float(v.y * k), float(v.z * k)};
}

// Integers beyond 2^24 in magnitude may be rounded: 16777217 becomes 16777216.
Vec3 vec3_from_ints(int32_t x, int32_t y) {
    return {float(x), float(y), 0.0f};
}
