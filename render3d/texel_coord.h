// Real-to-integer conversions for coordinates that may be far out of range.
// A C++ conversion of a real outside the int32 range (or of a NaN) is
// undefined; these give the nearest end of the range instead, and a NaN
// gives INT32_MIN, the value the x86 conversion instructions produce.
#pragma once
#include <stdint.h>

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
inline uint32_t float_bits_of(float x) {
    uint32_t bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    return bits;
}

__attribute__((noinline)) inline int32_t truncate_product_any(float a, float b) {
    const uint32_t FRACTION = 0x7FFFFF, HIDDEN_BIT = 0x800000;
    const int32_t EXPONENT_BIAS = 127 + 23;  // value = significand * 2^(e - 150)
    const uint32_t bits_a = float_bits_of(a), bits_b = float_bits_of(b);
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

// b a power of two (a texture size, 1.0) and a finite: the product is a's
// significand shifted, and 32 bits hold every result that does not
// saturate. Everything else takes the general route above.
inline int32_t truncate_product(float a, float b) {
    const uint32_t FRACTION = 0x7FFFFF, HIDDEN_BIT = 0x800000;
    const uint32_t bits_a = float_bits_of(a), bits_b = float_bits_of(b);
    const int32_t ea = int32_t((bits_a >> 23) & 0xFF), eb = int32_t((bits_b >> 23) & 0xFF);
    if ((bits_b & FRACTION) != 0 || eb == 0 || eb == 0xFF || ea == 0xFF) return truncate_product_any(a, b);
    const uint32_t m = ea != 0 ? (bits_a & FRACTION) | HIDDEN_BIT : bits_a & FRACTION;  // below 2^24
    const int32_t k = (ea != 0 ? ea : 1) + eb - 277;  // product = m * 2^k
    const int32_t MAX_LEFT = 7;                      // (2^24 - 1) * 2^7 < 2^31
    const bool negative = ((bits_a ^ bits_b) >> 31) != 0;
    if (k <= -24) return 0;
    if (k > MAX_LEFT) return negative ? INT32_MIN : INT32_MAX;  // a normal: at least 2^31
    const uint32_t magnitude = k <= 0 ? m >> -k : m << k;
    return negative ? -int32_t(magnitude) : int32_t(magnitude);
}

// clamped_texel(double(f) * size, size) for a float f. A negative product
// (or a NaN) always gives texel 0: at or below -1 by the limit, above it
// by truncation toward zero. Sizes of 2^24 or more are not exact as floats
// and take the double route.
inline int32_t texel_of(float f, int32_t size) {
    const int32_t EXACT_FLOAT_LIMIT = 1 << 24;
    if (size >= EXACT_FLOAT_LIMIT) return clamped_texel(double(f) * size, size);
    const int32_t t = truncate_product(f, float(size));
    if (t <= 0) return 0;
    return t >= size ? size - 1 : t;
}

// truncate_saturated(double(n) * f): a whole number below 2^24 in
// magnitude is exact as a float, so the product is one of two floats.
inline int32_t truncate_times(int32_t n, float f) {
    const int32_t EXACT_FLOAT_LIMIT = 1 << 24;
    if (n >= EXACT_FLOAT_LIMIT || n <= -EXACT_FLOAT_LIMIT) return truncate_saturated(double(n) * f);
    return truncate_product(f, float(n));
}
