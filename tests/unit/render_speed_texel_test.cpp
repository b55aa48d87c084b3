// The integer truncations of texel_coord.h must give exactly what the
// double route gives, for every kind of float: zeros, subnormals, whole
// numbers, the 2^31 edges, infinities and NaNs.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "render3d/texel_coord.h"

namespace {

float from_bits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

struct ProductCase {
    float a, b;
    int32_t expected;
};

TEST(RenderSpeedTexel, TruncateProductKnownValues) {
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
        {from_bits(1), 1e30f, 0},  // the smallest subnormal
        {inf, 1.0f, INT32_MAX},
        {-inf, 1.0f, INT32_MIN},
        {inf, 0.0f, INT32_MIN},  // NaN product
        {nan, 2.0f, INT32_MIN},
        {0.25f, 3276.8f, 819},
    };
    for (const ProductCase& c : cases) {
        EXPECT_EQ(truncate_product(c.a, c.b), c.expected) << c.a << " * " << c.b;
        EXPECT_EQ(truncate_product(c.a, c.b), truncate_saturated(double(c.a) * c.b)) << c.a << " * " << c.b;
    }
}

// Bit patterns spread over every exponent and both signs, against
// multipliers of the kinds the renderer uses (texture sizes, the ripple
// field size, the floor's cell count) and against each other.
TEST(RenderSpeedTexel, TruncateProductMatchesDoubleRoute) {
    const float multipliers[] = {1.0f, 25.0f, 32.0f, 64.0f, 384.0f, 3276.8f, 0.0f, -7.0f, 16777215.0f};
    uint32_t state = 2463534242u;
    auto next = [&state] {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        return state;
    };
    int mismatches = 0;
    for (int i = 0; i < 400000 && mismatches < 10; ++i) {
        const float a = from_bits(next());
        const float b = i % 2 == 0 ? multipliers[i / 2 % 9] : from_bits(next());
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

TEST(RenderSpeedTexel, TexelOfMatchesClampedTexel) {
    const int32_t sizes[] = {1, 25, 32, 64, 384, 16777215, 16777216, 1 << 30};
    uint32_t state = 88172645u;
    auto next = [&state] {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        return state;
    };
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        // Half random bit patterns, half values around 0..1.
        const float f = i % 2 == 0 ? from_bits(next()) : float(int32_t(next() % 5000) - 1000) / 2048.0f;
        for (int32_t size : sizes) {
            const int32_t want = clamped_texel(double(f) * size, size);
            if (texel_of(f, size) != want) {
                ++mismatches;
                ADD_FAILURE() << f << " x " << size << ": " << texel_of(f, size) << " instead of " << want;
            }
        }
    }
}

}  // namespace

namespace {

// Texture sizes and the extremes of 32 bits, against random coordinates.
TEST(RenderSpeedTexel, TruncateTimesMatchesDoubleRoute) {
    const int32_t counts[] = {0, 1, -1, 25, 64, 384, 16777215, -16777215, 16777216, INT32_MAX, INT32_MIN};
    uint32_t state = 521288629u;
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        const float f = i % 2 == 0 ? from_bits(state) : float(int32_t(state % 9000) - 3000) / 1024.0f;
        for (int32_t n : counts) {
            const int32_t want = truncate_saturated(double(n) * f);
            if (truncate_times(n, f) != want) {
                ++mismatches;
                ADD_FAILURE() << n << " * " << f << ": " << truncate_times(n, f) << " instead of " << want;
            }
        }
    }
}

}  // namespace
