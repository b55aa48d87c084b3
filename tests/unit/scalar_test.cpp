/*
 * Pins the sine table, the fast sine and cosine read from it, and the small scalar helpers to
 * known values. The table tests share a fixture that builds the table first; the clamp and root
 * tests need no table. Exact comparisons are used where a table entry or a bound must come back
 * unchanged, and tolerances where only closeness to a decimal value is checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/scalar.h"
#include "math/sine.h"
#include "tests/unit/exact_float.h"

namespace {

class SineTable : public ::testing::Test {
protected:
    void SetUp() override { build_sin_table(); }
};

TEST_F(SineTable, EntriesCarryTheSeriesCutOff) {
    EXPECT_EQ(sin_table[0], 0.0f);
    EXPECT_EQ(sin_table[512], 1.0f);
    EXPECT_TRUE(same_float(sin_table[1], 0.0030679568f));
    EXPECT_TRUE(same_float(sin_table[1023], 0.0030679787f));
    // The truncated series leaves the two ends of the half turn unequal.
    EXPECT_NE(sin_table[1], sin_table[1023]);
    for (int i = 0; i < SIN_TABLE_SIZE; ++i) {
        EXPECT_NEAR(sin_table[i], std::sin(i * M_PI / 1024), 1e-7) << "entry " << i;
    }
}

TEST_F(SineTable, FastSinCutsArgumentsTowardZeroToWholeSteps) {
    struct Case {
        float x;
        float expected;
    };
    // A step is pi / 1024: -0.01 is -3.26 steps, cut to -3, which wraps to 2045 = 1024 + 1021 and
    // so reads entry 1021 negated.
    const Case cases[] = {
        {0.0f, 0.0f},
        {-0.001f, 0.0f},
        {-0.01f, -sin_table[1021]},
        {float(M_PI / 2), 1.0f},
        {1.0f, sin_table[325]},
        {3.0f, sin_table[977]},
        {float(3 * M_PI / 2), -1.0f},  // step 1536: entry 512, negated
        {float(2 * M_PI + 0.5), sin_table[162]},  // wraps after one turn
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fast_sin(c.x), c.expected) << "x = " << c.x;
    }
    EXPECT_NEAR(fast_sin(1.0f), 0.8398938, 1e-7);
    EXPECT_NEAR(fast_sin(3.0f), 0.1436950, 1e-7);
    // -0.0 for exact negative zero sums is allowed; the value is what matters.
    EXPECT_NEAR(fast_sin(-0.01f), -0.0092038, 1e-7);
}

TEST_F(SineTable, FastCosIsTheSineAQuarterTurnOn) {
    EXPECT_EQ(fast_cos(0.0f), 1.0f);
    float at_quarter = fast_cos(float(M_PI / 2));
    // Negative zero compares equal to 0.0, so the sign needs its own check.
    EXPECT_EQ(at_quarter, 0.0f);
    EXPECT_TRUE(std::signbit(at_quarter)) << "step 1024 has bit 10 set: negated entry 0";
    EXPECT_EQ(fast_cos(float(M_PI)), -1.0f);
}

TEST(Clamp, LowerBoundIsTestedFirst) {
    struct Case {
        int32_t v, lo, hi, expected;
    };
    // With the bounds reversed, 1 is below lo and gives 3, while 9 passes that test and is then
    // cut to hi, 0.
    const Case cases[] = {
        {5, 0, 3, 3}, {-5, 0, 3, 0}, {2, 0, 3, 2}, {1, 3, 0, 3}, {-9, 3, 0, 3}, {9, 3, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clampi(c.v, c.lo, c.hi), c.expected) << c.v << " in " << c.lo << ".." << c.hi;
    }
    EXPECT_EQ(clampf(2.5f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(clampf(-2.5f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(clampf(0.25f, 0.0f, 1.0f), 0.25f);
    EXPECT_EQ(clampf(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f), 0.0f);
}

TEST(Scalar, AbsLerpAndTheFastRoots) {
    EXPECT_EQ(absf(-3.5f), 3.5f);
    EXPECT_FALSE(std::signbit(absf(-0.0f)));
    EXPECT_EQ(lerp(2.0f, 4.0f, 0.25f), 2.5);
    EXPECT_EQ(lerp(1.0f, 1.0f, 100.0f), 1.0);

    EXPECT_NEAR(fast_inv_sqrt(1.0f), 0.99830715, 1e-8);
    EXPECT_NEAR(fast_sqrt(4.0f), 1.9966143, 1e-7);
    EXPECT_GT(fast_inv_sqrt(0.0f), 1.9e19);
    // The inverse root of zero is huge but finite, so zero times it stays 0 instead of becoming
    // NaN.
    EXPECT_EQ(fast_sqrt(0.0f), 0.0);
    double d = dist2d(0.0f, 0.0f, 3.0f, 4.0f);
    EXPECT_EQ(d, fast_sqrt(25.0f));
    EXPECT_NEAR(d, 4.99, 0.01);
    EXPECT_NE(d, 5.0);
}

}  // namespace
