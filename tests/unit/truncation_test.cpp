// The bit-level truncations of math/truncation.h must give exactly what
// their definitions give, for every kind of float: zeros, subnormals, whole
// numbers, the 2^31 edges, infinities and NaNs.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "math/float_bits.h"
#include "math/scalar.h"
#include "math/truncation.h"

namespace {

struct ProductCase {
    float a, b;
    int32_t expected;
};

TEST(Truncation, TruncateProductKnownValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ProductCase cases[] = {
        {0.5f, 3.0f, 1},
        {-0.5f, 3.0f, -1},
        {0.999999f, 1.0f, 0},
        {-0.999999f, 1.0f, 0},
        {-0.0f, 5.0f, 0},
        {1.0f, 2147483520.0f, 2147483520},
        {2.0f, 1073741824.0f, INT32_MAX},   // exactly 2^31
        {-2.0f, 1073741824.0f, INT32_MIN},  // exactly -2^31
        {-3.0f, 1073741824.0f, INT32_MIN},
        {1e30f, 1e30f, INT32_MAX},
        {-1e30f, 1e30f, INT32_MIN},
        {float_from_bits(1), 1e30f, 0},  // the smallest subnormal
        {inf, 1.0f, INT32_MAX},
        {-inf, 1.0f, INT32_MIN},
        {inf, 0.0f, INT32_MIN},  // NaN product
        {nan, 2.0f, INT32_MIN},
        {0.25f, 3276.8f, 819},
        // Two normals whose product has no bits at 2^16 or above: the
        // high-word route, at its top and bottom ends and just past them.
        {32767.998f, 1.9999999f, 65535},
        {-32767.998f, 1.9999999f, -65535},
        {65535.996f, 1.9999999f, 131071},  // 2^17 wide: the general route
        {0.99999994f, 1.9999999f, 1},
        {-0.99999994f, 1.9999999f, -1},
        {0.75f, 0.75f, 0},
        {0.9999f, 384.0f, 383},
        {-0.0001f, 3276.8f, 0},
    };
    for (const ProductCase& c : cases) {
        EXPECT_EQ(truncate_product(c.a, c.b), c.expected) << c.a << " * " << c.b;
        EXPECT_EQ(truncate_product(c.a, c.b), truncate_saturated(double(c.a) * c.b)) << c.a << " * " << c.b;
    }
}

// Bit patterns spread over every exponent and both signs, against
// multipliers of the kinds the renderer uses (texture sizes, the ripple
// field size, the floor's cell count) and against each other.
TEST(Truncation, TruncateProductMatchesDoubleRoute) {
    // Negative powers of two and far exponents too: a power of two is a
    // shift whose sign is the product's.
    const float multipliers[] = {1.0f,    25.0f, 32.0f,        64.0f,   384.0f, 3276.8f,
                                 0.0f,    -7.0f, 16777215.0f, -64.0f,  0x1p100f, -0x1p-100f};
    const int multiplier_count = int(sizeof multipliers / sizeof multipliers[0]);
    uint32_t state = 2463534242u;
    auto next = [&state] {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        return state;
    };
    int mismatches = 0;
    for (int i = 0; i < 400000 && mismatches < 10; ++i) {
        const float a = float_from_bits(next());
        const float b = i % 2 == 0 ? multipliers[i / 2 % multiplier_count] : float_from_bits(next());
        const int32_t want = truncate_saturated(double(a) * b);
        const int32_t got = truncate_product(a, b);
        if (got != want) {
            ++mismatches;
            ADD_FAILURE() << a << " * " << b << ": " << got << " instead of " << want;
        }
    }
    // Coordinates in the range a texture lookup really sees.
    for (int i = -200000; i <= 200000 && mismatches < 10; ++i) {
        const float a = float(i / 65536.0);
        for (float b : multipliers) {
            if (truncate_product(a, b) != truncate_saturated(double(a) * b)) {
                ++mismatches;
                ADD_FAILURE() << a << " * " << b;
            }
        }
    }
}

TEST(Truncation, TexelOfMatchesClampedTexel) {
    const int32_t sizes[] = {1, 2, 25, 32, 64, 384, 16777215, 16777216, 1 << 25, 1 << 30};
    uint32_t state = 88172645u;
    auto next = [&state] {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        return state;
    };
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        // Half random bit patterns, half values around 0..1.
        const float f = i % 2 == 0 ? float_from_bits(next()) : float(int32_t(next() % 5000) - 1000) / 2048.0f;
        for (int32_t size : sizes) {
            const int32_t want = clamped_texel(double(f) * size, size);
            if (texel_of(f, size) != want) {
                ++mismatches;
                ADD_FAILURE() << f << " x " << size << ": " << texel_of(f, size) << " instead of " << want;
            }
        }
    }
}


// Texture sizes and the extremes of 32 bits, against random coordinates.
TEST(Truncation, TruncateTimesMatchesDoubleRoute) {
    const int32_t counts[] = {0,      1,       -1,      25,      64,       384,       512,      65536,
                              524288, 8388607, 8388608, 8388609, 16777215, -16777215, 16777216, 33554432,
                              1073741824, -1073741824, INT32_MAX, INT32_MIN};
    uint32_t state = 521288629u;
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        const float f = i % 2 == 0 ? float_from_bits(state) : float(int32_t(state % 9000) - 3000) / 1024.0f;
        for (int32_t n : counts) {
            const int32_t want = truncate_saturated(double(n) * f);
            if (truncate_times(n, f) != want) {
                ++mismatches;
                ADD_FAILURE() << n << " * " << f << ": " << truncate_times(n, f) << " instead of " << want;
            }
        }
    }
}


// The integer route to a whole number's float must give the bits the
// conversion gives, for every magnitude below 2^24 and both signs.
TEST(Truncation, ExactFloatBitsMatchTheConversion) {
    int mismatches = 0;
    for (int32_t n = -16777215; n <= 16777215 && mismatches < 10; ++n) {
        const float f = float(n);
        uint32_t want;
        std::memcpy(&want, &f, sizeof want);
        if (exact_float_bits_of(n) != want) {
            ++mismatches;
            ADD_FAILURE() << n << ": " << std::hex << exact_float_bits_of(n) << " instead of " << want;
        }
    }
}


// The weight clamp on bits gives clampf's very bits: signed zeros, the
// ends of 0..1 and their neighbours, subnormals, infinities, NaNs of both
// signs, then random bit patterns.
TEST(Truncation, ClampWeightMatchesClampf) {
    const float inf = std::numeric_limits<float>::infinity();
    const uint32_t special[] = {0x00000000u, 0x80000000u, 0x00000001u, 0x80000001u, 0x3F7FFFFFu,
                                0x3F800000u, 0x3F800001u, 0xBF800000u, 0x7F7FFFFFu, 0x7F800000u,
                                0xFF800000u, 0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFFFFFFFFu,
                                float_bits(0.5f), float_bits(-0.5f), float_bits(inf)};
    for (uint32_t b : special) {
        const float v = float_from_bits(b);
        EXPECT_EQ(float_bits(clamp_weight(v)), float_bits(clampf(v, 0.0f, 1.0f))) << std::hex << b;
    }
    uint32_t state = 1597334677u;
    int mismatches = 0;
    for (int i = 0; i < 300000 && mismatches < 10; ++i) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        const float v = float_from_bits(state);
        if (float_bits(clamp_weight(v)) != float_bits(clampf(v, 0.0f, 1.0f))) {
            ++mismatches;
            ADD_FAILURE() << std::hex << state;
        }
    }
}

// The conversion on a stored double's bits against the conversion itself
// (INT32_MIN outside the int32 range, as the x87 gives it).
TEST(Truncation, TruncateToIntMatchesTheConversion) {
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[] = {0.0, -0.0, 0.5, -0.5, 0.9999999999999999, 1.0, -1.0, 1.5, -1.5, 47.99999999999999,
                            48.0, 1e-300, -1e-300, 2147483647.0, 2147483647.9999998, -2147483648.0,
                            -2147483648.9999995, 2147483648.0, -2147483649.0, 1e10, -1e10, inf, -inf};
    for (double x : cases) {
        const int32_t want = x > -2147483649.0 && x < 2147483648.0 ? int32_t(x) : INT32_MIN;
        EXPECT_EQ(truncate_to_int(x), want) << x;
    }
}

}  // namespace
