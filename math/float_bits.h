// A float's bits and the float of given bits, and the layout they follow,
// for work done exactly on the representation instead of on the FPU.
//
// IEEE single: sign (bit 31), exponent (bits 30-23, biased by 127; 0 for
// zeros and subnormals, 255 for infinities and NaNs), fraction (bits 22-0)
// below a hidden leading one. A normal float is
//   (FLOAT_HIDDEN_BIT | fraction) * 2^(exponent - FLOAT_SIGNIFICAND_BIAS).
// Part of the exact-float toolkit: see math/rounding.h for when a value is
// rounded, math/truncation.h for the conversions to integers.
#pragma once
#include <stdint.h>

constexpr int32_t FLOAT_FRACTION_BITS = 23;
constexpr uint32_t FLOAT_FRACTION_MASK = 0x7FFFFF;
constexpr uint32_t FLOAT_HIDDEN_BIT = 0x800000;
constexpr uint32_t FLOAT_SIGN_BIT = 0x80000000u;
constexpr uint32_t FLOAT_EXPONENT_MASK = 0xFF;            // after the shift by FLOAT_FRACTION_BITS
constexpr int32_t FLOAT_EXPONENT_BIAS = 127;
constexpr int32_t FLOAT_EXPONENT_INFINITE = 255;          // infinities and NaNs
constexpr int32_t FLOAT_SIGNIFICAND_BIAS = 127 + 23;      // value = significand * 2^(e - 150)
constexpr uint32_t FLOAT_ONE_BITS = 0x3F800000u;
constexpr uint32_t FLOAT_INFINITY_BITS = 0x7F800000u;

// The first guess of the fast inverse square root, read off the float's
// bits: half the exponent, negated, around this constant.
constexpr int32_t INV_SQRT_MAGIC = 0x5F3759DF;

inline uint32_t float_bits(float x) {
    uint32_t bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline float float_from_bits(uint32_t bits) {
    float x;
    __builtin_memcpy(&x, &bits, sizeof x);
    return x;
}

inline uint64_t double_bits(double x) {
    uint64_t bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The biased exponent, 0 .. 255.
inline int32_t float_exponent(uint32_t bits) {
    return int32_t((bits >> FLOAT_FRACTION_BITS) & FLOAT_EXPONENT_MASK);
}

// The significand as a whole number: the fraction under its hidden bit, or
// the bare fraction of a zero or a subnormal.
inline uint32_t float_significand(uint32_t bits) {
    const uint32_t fraction = bits & FLOAT_FRACTION_MASK;
    return float_exponent(bits) != 0 ? fraction | FLOAT_HIDDEN_BIT : fraction;
}

inline bool is_finite_bits(uint32_t bits) {
    return float_exponent(bits) != FLOAT_EXPONENT_INFINITE;
}

// The guess of the fast inverse square root (math/scalar.h), as a float.
inline float inv_sqrt_guess(float x) {
    return float_from_bits(uint32_t(INV_SQRT_MAGIC) - uint32_t(int32_t(float_bits(x)) >> 1));
}

// clampf(v, 0, 1) decided on the float's bits: +0 .. 1 (and -0, which is
// >= 0) stay as they are, values above 1 up to +infinity give 1, negatives
// and NaNs of either sign 0.
inline float clamp_weight(float v) {
    const uint32_t bits = float_bits(v);
    if (bits <= FLOAT_ONE_BITS || bits == FLOAT_SIGN_BIT) return v;
    if (bits <= FLOAT_INFINITY_BITS) return 1.0f;
    return 0.0f;
}
