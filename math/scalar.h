// Scalar helpers. Results are handed back in double precision and rounded
// only where the caller stores them.
#pragma once
#include <stdint.h>

#include "math/float_bits.h"

inline int32_t clampi(int32_t v, int32_t lo, int32_t hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

inline float clampf(float v, float lo, float hi) {
    // Written so that a NaN fails the first test and gives lo.
    if (!(v >= lo)) return lo;
    if (v > hi) return hi;
    return v;
}

inline float absf(float x) {
    return float_from_bits(float_bits(x) & ~FLOAT_SIGN_BIT);
}

double lerp(float a, float b, float t);
// One Newton step from the guess of math/float_bits.h.
double fast_inv_sqrt(float x);
double fast_sqrt(float x);
double dist2d(float x1, float y1, float x2, float y2);
