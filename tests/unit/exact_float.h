// Exact comparison of reals whose value is known exactly: the same bits, so
// that 0.0 and -0.0 differ too, with both shown in hex on a failure. A
// compare with a tolerance would let a changed rounding through.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>

#include "math/float_bits.h"

inline testing::AssertionResult same_float(float actual, float expected) {
    if (float_bits(actual) == float_bits(expected)) return testing::AssertionSuccess();
    char text[96];
    std::snprintf(text, sizeof text, "%.9g (%a) is not %.9g (%a)", actual, actual, expected, expected);
    return testing::AssertionFailure() << text;
}
