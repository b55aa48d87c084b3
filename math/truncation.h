// Real-to-integer conversions, toward zero: each definition first, then
// the same truncation done on the bits of the operands.
//
// A C++ conversion of a real outside the int32 range (or of a NaN) is
// undefined; the definitions here give the nearest end of the range
// instead, and a NaN gives INT32_MIN, the value the x86 conversion
// instructions produce.
//
// The bit forms do no x87 work: on the image's FPU every real-to-integer
// conversion reloads the control word twice and every intermediate goes
// through memory, and under emulation each of those steps is a helper
// call. Each says which definition it equals and why that is exact; the
// tests compare every pair (tests/unit/truncation_test.cpp). Part of the
// exact-float toolkit with math/float_bits.h and math/rounding.h.
#pragma once
#include <stdint.h>

#include "math/float_bits.h"

// ---- the definitions ----

inline int32_t truncate_saturated(double v) {
    if (v >= 2147483647.0) return INT32_MAX;
    if (v > -2147483649.0) return int32_t(v);
    return INT32_MIN;
}

// trunc(f) limited to 0..size-1 (size >= 1), decided on the real itself:
// f at or past size gives the last texel, f at or below -1 (or a NaN) the
// first, everything between truncates toward zero.
inline int32_t clamped_texel(double f, int32_t size) {
    if (f >= size) return size - 1;
    if (f > -1.0) return int32_t(f);
    return 0;
}

// ---- on the bits ----

// int32_t(x) for the double x as stored: x must be rounded to a double
// already (math/rounding.h). Out of the int32 range it gives INT32_MIN, as
// the x87 conversion does.
inline int32_t truncate_to_int(double x) {
    const uint64_t bits = double_bits(x);
    const int32_t EXPONENT_BIAS = 1023, FRACTION_BITS = 52, INT_BITS = 31;
    const int32_t exponent = int32_t((bits >> FRACTION_BITS) & 0x7FF) - EXPONENT_BIAS;
    if (exponent < 0) return 0;
    if (exponent >= INT_BITS) return INT32_MIN;
    const uint64_t significand = (bits & ((uint64_t(1) << FRACTION_BITS) - 1)) |
                                 (uint64_t(1) << FRACTION_BITS);
    const int32_t magnitude = int32_t(significand >> (FRACTION_BITS - exponent));
    return bits >> 63 ? -magnitude : magnitude;
}

// truncate_saturated(double(a) * b). The product of two floats has at
// most 48 significant bits, so a double holds it exactly and the
// definition truncates the exact product. Here that exact product is
// formed as a 64-bit integer times a power of two, which gives the same
// integer.
__attribute__((noinline)) inline int32_t truncate_product_any(float a, float b) {
    const uint32_t bits_a = float_bits(a), bits_b = float_bits(b);
    const int32_t ea = float_exponent(bits_a), eb = float_exponent(bits_b);
    // An infinity or a NaN takes the double route (it saturates there).
    if (ea == FLOAT_EXPONENT_INFINITE || eb == FLOAT_EXPONENT_INFINITE) return truncate_saturated(double(a) * b);
    // A subnormal has no hidden bit and the exponent of the smallest normal.
    const uint32_t ma = float_significand(bits_a), mb = float_significand(bits_b);
    const int32_t shift = (ea != 0 ? ea : 1) + (eb != 0 ? eb : 1) - 2 * FLOAT_SIGNIFICAND_BIAS;
    const bool negative = ((bits_a ^ bits_b) >> 31) != 0;
    const uint64_t significand = uint64_t(ma) * mb;  // below 2^48
    const uint64_t LIMIT = 0x80000000u;               // 2^31: saturated either way
    uint64_t magnitude;
    if (significand == 0 || shift <= -48) {
        magnitude = 0;
    } else if (shift < 0) {
        magnitude = significand >> -shift;
    } else if (shift <= 16) {
        magnitude = significand << shift;  // below 2^64
    } else {
        magnitude = LIMIT;  // both normal, so at least 2^46 * 2^17
    }
    if (magnitude > LIMIT) magnitude = LIMIT;
    if (!negative) {
        return magnitude >= LIMIT ? INT32_MAX : int32_t(magnitude);
    }
    return magnitude >= LIMIT ? INT32_MIN : int32_t(-int64_t(magnitude));
}

// truncate_product_any for two normal finite floats whose product is
// below 2^16 (a coordinate in 0..1 times a few thousand cells): the 48-bit
// product of the significands is shifted right by 32 or more, so its high
// word alone, shifted by the rest, is the truncated magnitude. One 32 x 32
// multiply, no 64-bit shift. Returns false, leaving *out alone, for every
// other pair.
inline bool truncate_small_product(uint32_t bits_a, uint32_t bits_b, int32_t ea, int32_t eb, int32_t* out) {
    if (ea == 0 || eb == 0 || ea == FLOAT_EXPONENT_INFINITE || eb == FLOAT_EXPONENT_INFINITE) return false;
    const int32_t right = 2 * FLOAT_SIGNIFICAND_BIAS - ea - eb;  // product = ma * mb / 2^right
    const int32_t HIGH_WORD = 32, PRODUCT_BITS = 48;
    if (right < HIGH_WORD) return false;
    if (right >= PRODUCT_BITS) {
        *out = 0;  // ma * mb < 2^48
        return true;
    }
    const uint32_t ma = (bits_a & FLOAT_FRACTION_MASK) | FLOAT_HIDDEN_BIT;
    const uint32_t mb = (bits_b & FLOAT_FRACTION_MASK) | FLOAT_HIDDEN_BIT;
    const uint32_t high = uint32_t((uint64_t(ma) * mb) >> HIGH_WORD);  // below 2^16
    const int32_t magnitude = int32_t(high >> (right - HIGH_WORD));
    *out = ((bits_a ^ bits_b) >> 31) != 0 ? -magnitude : magnitude;
    return true;
}

// truncate_saturated(double(a) * 2^p) for a finite float a (not an
// infinity or a NaN): a's significand shifted, and 32 bits hold every
// result that does not saturate. Exact for any p a float's exponent can
// have.
__attribute__((always_inline)) inline int32_t truncate_by_power_of_two(uint32_t bits_a, int32_t p) {
    const int32_t ea = float_exponent(bits_a);
    const uint32_t m = float_significand(bits_a);                // below 2^24
    const int32_t k = (ea != 0 ? ea : 1) + p - FLOAT_SIGNIFICAND_BIAS;  // product = m * 2^k
    const int32_t MAX_LEFT = 7;                                  // (2^24 - 1) * 2^7 < 2^31
    const bool negative = (bits_a >> 31) != 0;
    if (k <= -24) return 0;
    // At k > 7 a is normal (a subnormal's k is at most 1 + 127 - 150), so
    // the product is at least 2^23 * 2^8 = 2^31.
    if (k > MAX_LEFT) return negative ? INT32_MIN : INT32_MAX;
    const uint32_t magnitude = k <= 0 ? m >> -k : m << k;
    return negative ? -int32_t(magnitude) : int32_t(magnitude);
}

// truncate_saturated(double(a) * b) for the floats with these bits. A b
// that is a power of two (a texture size, 1.0) and a finite a take the
// shift above; small products of two normals the high word; everything
// else the general route.
__attribute__((always_inline)) inline int32_t truncate_product_of_bits(uint32_t bits_a, uint32_t bits_b) {
    const int32_t ea = float_exponent(bits_a), eb = float_exponent(bits_b);
    if ((bits_b & FLOAT_FRACTION_MASK) != 0 || eb == 0 || eb == FLOAT_EXPONENT_INFINITE ||
        ea == FLOAT_EXPONENT_INFINITE) {
        int32_t small;
        if (truncate_small_product(bits_a, bits_b, ea, eb, &small)) return small;
        return truncate_product_any(float_from_bits(bits_a), float_from_bits(bits_b));
    }
    // b = +-2^(eb - 127): a with the product's sign, shifted.
    return truncate_by_power_of_two(bits_a ^ (bits_b & FLOAT_SIGN_BIT), eb - FLOAT_EXPONENT_BIAS);
}

// truncate_saturated(double(a) * b).
__attribute__((always_inline)) inline int32_t truncate_product(float a, float b) {
    return truncate_product_of_bits(float_bits(a), float_bits(b));
}

// The bits of float(n) for |n| < 2^24, where the conversion is exact:
// the leading one becomes the hidden bit and sets the exponent.
__attribute__((always_inline)) inline uint32_t exact_float_bits_of(int32_t n) {
    if (n == 0) return 0;
    const uint32_t sign = n < 0 ? FLOAT_SIGN_BIT : 0u;
    const uint32_t m = n < 0 ? 0u - uint32_t(n) : uint32_t(n);  // 1 .. 2^24 - 1
    const int32_t top = 31 - __builtin_clz(m);                  // 0 .. 23
    return sign | ((uint32_t(FLOAT_EXPONENT_BIAS) + uint32_t(top)) << FLOAT_FRACTION_BITS) |
           ((m << (FLOAT_FRACTION_BITS - top)) & FLOAT_FRACTION_MASK);
}

// A positive power of two: trunc(f * n) is f shifted by the power.
__attribute__((always_inline)) inline bool is_power_of_two(int32_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// clamped_texel(double(f) * size, size) for a float f. A negative product
// (or a NaN) always gives texel 0: at or below -1 by the limit, above it
// by truncation toward zero. A power-of-two size shifts f, exact for every
// size up to 2^30 when f is finite; other sizes below 2^24 are exact as
// floats, so the product is one of two floats; larger ones take the double
// route.
__attribute__((always_inline)) inline int32_t texel_of(float f, int32_t size) {
    const int32_t EXACT_FLOAT_LIMIT = 1 << 24;
    const uint32_t bits = float_bits(f);
    if (is_power_of_two(size) && is_finite_bits(bits)) {
        const int32_t t = truncate_by_power_of_two(bits, __builtin_ctz(uint32_t(size)));
        if (t <= 0) return 0;
        return t >= size ? size - 1 : t;
    }
    if (size >= EXACT_FLOAT_LIMIT) return clamped_texel(double(f) * size, size);
    const int32_t t = truncate_product_of_bits(bits, exact_float_bits_of(size));
    if (t <= 0) return 0;
    return t >= size ? size - 1 : t;
}

// truncate_saturated(double(n) * f): a whole number below 2^24 in
// magnitude is exact as a float, so the product is one of two floats.
__attribute__((always_inline)) inline int32_t truncate_times(int32_t n, float f) {
    const int32_t EXACT_FLOAT_LIMIT = 1 << 24;
    const uint32_t bits = float_bits(f);
    if (is_power_of_two(n) && is_finite_bits(bits)) return truncate_by_power_of_two(bits, __builtin_ctz(uint32_t(n)));
    if (n >= EXACT_FLOAT_LIMIT || n <= -EXACT_FLOAT_LIMIT) return truncate_saturated(double(n) * f);
    return truncate_product_of_bits(bits, exact_float_bits_of(n));
}
