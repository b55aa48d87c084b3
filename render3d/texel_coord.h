// Real-to-integer conversions for coordinates that may be far out of range.
// A C++ conversion of a real outside the int32 range (or of a NaN) is
// undefined; these give the nearest end of the range instead, and a NaN
// gives INT32_MIN, the value the x86 conversion instructions produce.
#pragma once
#include <stdint.h>

#include "math/float_bits.h"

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

// The same truncations done on the bits of the operands, with no x87 work:
// on the image's FPU every real-to-integer conversion reloads the control
// word twice and every intermediate goes through memory, and under
// emulation each of those steps is a helper call.
//
// The product of two floats has at most 48 significant bits, so a double
// holds it exactly and truncate_saturated(double(a) * b) truncates the
// exact product. Here that exact product is formed as a 64-bit integer
// times a power of two, which gives the same integer.
__attribute__((noinline)) inline int32_t truncate_product_any(float a, float b) {
    const uint32_t FRACTION = 0x7FFFFF, HIDDEN_BIT = 0x800000;
    const int32_t EXPONENT_BIAS = 127 + 23;  // value = significand * 2^(e - 150)
    const uint32_t bits_a = float_bits(a), bits_b = float_bits(b);
    const int32_t ea = int32_t((bits_a >> 23) & 0xFF), eb = int32_t((bits_b >> 23) & 0xFF);
    // An infinity or a NaN takes the double route (it saturates there).
    if (ea == 0xFF || eb == 0xFF) return truncate_saturated(double(a) * b);
    // A subnormal has no hidden bit and the exponent of the smallest normal.
    const uint32_t ma = ea != 0 ? (bits_a & FRACTION) | HIDDEN_BIT : bits_a & FRACTION;
    const uint32_t mb = eb != 0 ? (bits_b & FRACTION) | HIDDEN_BIT : bits_b & FRACTION;
    const int32_t shift = (ea != 0 ? ea : 1) + (eb != 0 ? eb : 1) - 2 * EXPONENT_BIAS;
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

// Two normal finite floats whose product is below 2^16 (a coordinate in
// 0..1 times a few thousand cells): the 48-bit product of the significands
// is shifted right by 32 or more, so its high word alone, shifted by the
// rest, is the truncated magnitude. One 32 x 32 multiply, no 64-bit shift.
// Returns false, leaving *out alone, for every other pair.
inline bool truncate_small_product(uint32_t bits_a, uint32_t bits_b, int32_t ea, int32_t eb, int32_t* out) {
    const uint32_t FRACTION = 0x7FFFFF, HIDDEN_BIT = 0x800000;
    const int32_t EXPONENT_BIAS = 127 + 23;
    if (ea == 0 || eb == 0 || ea == 0xFF || eb == 0xFF) return false;
    const int32_t right = 2 * EXPONENT_BIAS - ea - eb;  // product = ma * mb / 2^right
    const int32_t HIGH_WORD = 32, PRODUCT_BITS = 48;
    if (right < HIGH_WORD) return false;
    if (right >= PRODUCT_BITS) {
        *out = 0;  // ma * mb < 2^48
        return true;
    }
    const uint32_t ma = (bits_a & FRACTION) | HIDDEN_BIT, mb = (bits_b & FRACTION) | HIDDEN_BIT;
    const uint32_t high = uint32_t((uint64_t(ma) * mb) >> HIGH_WORD);  // below 2^16
    const int32_t magnitude = int32_t(high >> (right - HIGH_WORD));
    *out = ((bits_a ^ bits_b) >> 31) != 0 ? -magnitude : magnitude;
    return true;
}

// b a power of two (a texture size, 1.0) and a finite: the product is a's
// significand shifted, and 32 bits hold every result that does not
// saturate. Small products of two normals take the path above; everything
// else the general route.
// trunc(a * 2^p) for a finite float a (not an infinity or a NaN): a's
// significand shifted, and 32 bits hold every result that does not
// saturate. Exact for any p a float's exponent can have.
__attribute__((always_inline)) inline int32_t truncate_by_power_of_two(uint32_t bits_a, int32_t p) {
    const uint32_t FRACTION = 0x7FFFFF, HIDDEN_BIT = 0x800000;
    const int32_t ea = int32_t((bits_a >> 23) & 0xFF);
    const uint32_t m = ea != 0 ? (bits_a & FRACTION) | HIDDEN_BIT : bits_a & FRACTION;  // below 2^24
    const int32_t k = (ea != 0 ? ea : 1) + p - 150;  // product = m * 2^k
    const int32_t MAX_LEFT = 7;                     // (2^24 - 1) * 2^7 < 2^31
    const bool negative = (bits_a >> 31) != 0;
    if (k <= -24) return 0;
    // At k > 7 a is normal (a subnormal's k is at most 1 + 127 - 150), so
    // the product is at least 2^23 * 2^8 = 2^31.
    if (k > MAX_LEFT) return negative ? INT32_MIN : INT32_MAX;
    const uint32_t magnitude = k <= 0 ? m >> -k : m << k;
    return negative ? -int32_t(magnitude) : int32_t(magnitude);
}

// clampf(v, 0, 1) without the call, and without the FPU: decided on the
// float's bits. +0 .. 1 (and -0, which is >= 0) stay as they are, values
// above 1 up to +infinity give 1, negatives and NaNs of either sign 0.
inline float clamp_weight(float v) {
    const uint32_t ONE = 0x3F800000u, POSITIVE_INFINITY = 0x7F800000u, MINUS_ZERO = 0x80000000u;
    const uint32_t bits = float_bits(v);
    if (bits <= ONE || bits == MINUS_ZERO) return v;
    if (bits <= POSITIVE_INFINITY) return 1.0f;
    return 0.0f;
}

__attribute__((always_inline)) inline int32_t truncate_product_of_bits(uint32_t bits_a, uint32_t bits_b) {
    const uint32_t FRACTION = 0x7FFFFF;
    const int32_t ea = int32_t((bits_a >> 23) & 0xFF), eb = int32_t((bits_b >> 23) & 0xFF);
    if ((bits_b & FRACTION) != 0 || eb == 0 || eb == 0xFF || ea == 0xFF) {
        int32_t small;
        if (truncate_small_product(bits_a, bits_b, ea, eb, &small)) return small;
        return truncate_product_any(float_from_bits(bits_a), float_from_bits(bits_b));
    }
    // b = +-2^(eb - 127): a with the product's sign, shifted.
    const uint32_t SIGN = 0x80000000u;
    return truncate_by_power_of_two(bits_a ^ (bits_b & SIGN), eb - 127);
}

__attribute__((always_inline)) inline int32_t truncate_product(float a, float b) {
    return truncate_product_of_bits(float_bits(a), float_bits(b));
}

// The bits of float(n) for |n| < 2^24, where the conversion is exact:
// the leading one becomes the hidden bit and sets the exponent.
__attribute__((always_inline)) inline uint32_t exact_float_bits_of(int32_t n) {
    if (n == 0) return 0;
    const uint32_t sign = n < 0 ? 0x80000000u : 0u;
    const uint32_t m = n < 0 ? 0u - uint32_t(n) : uint32_t(n);  // 1 .. 2^24 - 1
    const int32_t top = 31 - __builtin_clz(m);                  // 0 .. 23
    const uint32_t FRACTION = 0x7FFFFF, EXPONENT_BIAS = 127;
    return sign | ((EXPONENT_BIAS + uint32_t(top)) << 23) | ((m << (23 - top)) & FRACTION);
}

// clamped_texel(double(f) * size, size) for a float f. A negative product
// (or a NaN) always gives texel 0: at or below -1 by the limit, above it
// by truncation toward zero. Sizes of 2^24 or more are not exact as floats
// and take the double route.
// A positive power of two: trunc(f * n) is f shifted by the power, exact
// for every n up to 2^30 (as the double route is) when f is finite.
__attribute__((always_inline)) inline bool is_power_of_two(int32_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}
__attribute__((always_inline)) inline bool is_finite_bits(uint32_t bits) {
    return ((bits >> 23) & 0xFF) != 0xFF;
}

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
