#include "math/scalar.h"

namespace {
constexpr int32_t INV_SQRT_MAGIC = 0x5F3759DF;

int32_t float_bits(float x) {
    int32_t bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    return bits;
}

float bits_float(int32_t bits) {
    float x;
    __builtin_memcpy(&x, &bits, sizeof x);
    return x;
}
}  // namespace

int32_t clampi(int32_t v, int32_t lo, int32_t hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

float clampf(float v, float lo, float hi) {
    // Written so that a NaN fails the first test and gives lo.
    if (!(v >= lo)) return lo;
    if (v > hi) return hi;
    return v;
}

float absf(float x) {
    return bits_float(float_bits(x) & 0x7FFFFFFF);
}

double lerp(float a, float b, float t) {
    return double(a) + (double(b) - double(a)) * double(t);
}

double fast_inv_sqrt(float x) {
    // A first guess from the float's bits, then one Newton step.
    float y = bits_float(INV_SQRT_MAGIC - (float_bits(x) >> 1));
    return double(y) * (1.5 - (double(x) * 0.5) * (double(y) * double(y)));
}

double fast_sqrt(float x) {
    return fast_inv_sqrt(x) * double(x);
}

double dist2d(float x1, float y1, float x2, float y2) {
    double dx = double(x2) - double(x1);
    double dy = double(y2) - double(y1);
    float squared = float(dx * dx + dy * dy);
    return fast_sqrt(squared);
}
