// spin_point: spin_point_by_definition (demo/ring_field/spin.cpp), the
// same whole coordinates, without x87 work. Inline: the outline calls it
// for every point it plots.
#pragma once
#include <stdint.h>

#include "demo/ring_field/spin.h"
#include "math/float_bits.h"
#include "math/rounding.h"

namespace spin_fast {
// The outline spins about 100 000 points a frame. Every table sine is a
// multiple of 2^-32, and with offsets below 2^18 the double sums of
// spin_point need at most 53 bits: they are exact, and so equal to the same
// sums in 64-bit integers counting 2^-32 steps, which cost no floating-point
// work and no change of the x87 rounding mode for the truncations.
constexpr int32_t FIXED_BITS = 32;
constexpr int32_t EXACT_OFFSET_LIMIT = 1 << 18;

// The float as a whole number of 2^-32 steps, when it is one and below 2.
inline bool to_fixed32(float value, int64_t* steps) {
    uint32_t bits = float_bits(value);
    int32_t exponent = float_exponent(bits);
    uint32_t fraction = bits & FLOAT_FRACTION_MASK;
    if (exponent == 0) {
        if (fraction != 0) return false;  // a denormal: far below 2^-32
        *steps = 0;
        return true;
    }
    if (exponent > FLOAT_EXPONENT_BIAS) return false;
    int64_t mantissa = fraction | FLOAT_HIDDEN_BIT;
    int32_t shift = exponent - FLOAT_SIGNIFICAND_BIAS + FIXED_BITS;
    if (shift >= 0) {
        mantissa <<= shift;
    } else {
        if (shift <= -24 || (mantissa & ((int64_t(1) << -shift) - 1)) != 0) return false;
        mantissa >>= -shift;
    }
    *steps = (bits >> 31) != 0 ? -mantissa : mantissa;
    return true;
}

// Toward zero, like the conversion of the exact double sum.
inline int64_t truncate_fixed32(int64_t steps) {
    return steps >= 0 ? steps >> FIXED_BITS : -((-steps) >> FIXED_BITS);
}
}  // namespace spin_fast

inline void spin_point(int32_t& x, int32_t& y) {
    using namespace spin_fast;
    // Where each operation rounds, the definition's own conversions are
    // single instructions, and cheaper than the whole numbers (the build
    // picks).
    if constexpr (EACH_OPERATION_ROUNDS) return spin_point_by_definition(x, y);
    int32_t dx = x - SPIN_CENTRE_X;
    int32_t dy = y - SPIN_CENTRE_Y;
    int64_t cs, sn;
    if (dx > -EXACT_OFFSET_LIMIT && dx < EXACT_OFFSET_LIMIT && dy > -EXACT_OFFSET_LIMIT &&
        dy < EXACT_OFFSET_LIMIT && to_fixed32(spin_cos, &cs) && to_fixed32(spin_sin, &sn)) {
        x = int32_t(truncate_fixed32(dx * cs + (int64_t(SPIN_CENTRE_X) << FIXED_BITS) - dy * sn));
        y = int32_t(truncate_fixed32(dx * sn + dy * cs + (int64_t(SPIN_CENTRE_Y) << FIXED_BITS)));
        return;
    }
    spin_point_by_definition(x, y);
}

