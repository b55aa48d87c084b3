// A float's bits and the float of given bits, for work done exactly on
// the representation instead of on the FPU.
#pragma once
#include <stdint.h>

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
