// Rounding and truncation done by hand, for loops built without
// -ffloat-store. The x87 keeps 80 bits in its registers; storing a value
// to memory rounds it to the stored type, so these give the same bits as
// the plain build, which stores every double and float it makes.
//
// SSE2 arithmetic (and x86-64's) is evaluated in each operation's own type,
// FLT_EVAL_METHOD 0: every double result is a double already and a float
// conversion rounds once, so there the stores are left out. Under the
// SSE2 program they cost the ripple build three times its time.
#pragma once
#include <float.h>
#include <stdint.h>

#include "math/float_bits.h"

// x rounded to a double by a store.
inline double round_to_double(double x) {
    if constexpr (FLT_EVAL_METHOD == 0) return x;
    volatile double stored = x;
    return stored;
}

// x rounded to a float by a store.
inline float round_to_float(double x) {
    if constexpr (FLT_EVAL_METHOD == 0) return float(x);
    volatile float stored = float(x);
    return stored;
}

// int32_t(round_to_double(x)), truncated toward zero on the bits of the
// stored double: no x87 conversion, which would reload the control word
// twice. Out of the int32 range it gives INT32_MIN, as the x87 conversion
// does.
inline int32_t truncate_to_int(double x) {
    uint64_t bits;
    __builtin_memcpy(&bits, &x, sizeof bits);  // the store rounds x to a double
    const int32_t EXPONENT_BIAS = 1023, FRACTION_BITS = 52, INT_BITS = 31;
    const int32_t exponent = int32_t((bits >> FRACTION_BITS) & 0x7FF) - EXPONENT_BIAS;
    if (exponent < 0) return 0;
    if (exponent >= INT_BITS) return INT32_MIN;
    const uint64_t significand = (bits & ((uint64_t(1) << FRACTION_BITS) - 1)) |
                                 (uint64_t(1) << FRACTION_BITS);
    const int32_t magnitude = int32_t(significand >> (FRACTION_BITS - exponent));
    return bits >> 63 ? -magnitude : magnitude;
}

// fast_inv_sqrt(x) rounded to a double, as the plain build computes it:
// the guess from x's bits, then the Newton step with each inexact
// operation rounded to a double (x * 0.5 and the square of the guess are
// exact).
inline __attribute__((always_inline)) double fast_inv_sqrt_rounded(float x) {
    const int32_t INV_SQRT_MAGIC = 0x5F3759DF;
    const double y = float_from_bits(uint32_t(INV_SQRT_MAGIC) - uint32_t(int32_t(float_bits(x)) >> 1));
    return round_to_double(y * round_to_double(1.5 - round_to_double(double(x) * 0.5 * (y * y))));
}
