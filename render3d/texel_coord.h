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
