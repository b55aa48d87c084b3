// Scene 3: the plasma's whole-number arithmetic against the real-number
// forms it replaces. The four-wave sum is kept in units of 2^-34, which is
// exact only because every sine table entry is a whole number of units of
// 2^-32; the distance's x * 0.5 is read off the bits of x.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "demo/plasma_tube/plasma_fast.h"
#include "math/float_bits.h"
#include "math/rounding.h"
#include "math/sine.h"
#include "tests/unit/test_names.h"

namespace {

// The table as the running build makes it at start-up.
TEST(PlasmaWholeNumbers, EverySineEntryIsZeroOrAWholeNumberOfUnitsOfTwoToMinus32) {
    build_sin_table();
    int nonzero = 0;
    for (int i = 0; i < 1024; ++i) {
        double entry = sin_table[i];
        if (entry == 0.0) continue;
        ++nonzero;
        EXPECT_GE(entry, std::ldexp(1.0, -9)) << "entry " << i;
        EXPECT_LE(entry, 1.0) << "entry " << i;
        double units = std::ldexp(entry, 32);
        EXPECT_EQ(units, std::floor(units)) << "entry " << i << " = " << entry;
    }
    EXPECT_EQ(nonzero, 1023) << "only entry 0 is zero";
}

struct LevelCase {
    const char* name;
    int steps[4];
};

class PlasmaLevels : public ::testing::TestWithParam<LevelCase> {
protected:
    void SetUp() override { build_sin_table(); }
};

TEST_P(PlasmaLevels, EqualsTheFloatSum) {
    const LevelCase& c = GetParam();
    float sines[4];
    for (int k = 0; k < 4; ++k) sines[k] = sine_of_step(c.steps[k]);
    float got = plasma_level_fast(sines), want = plasma_level(sines);
    EXPECT_EQ(float_bits(got), float_bits(want)) << c.name << ": " << got << " against " << want;
}

INSTANTIATE_TEST_SUITE_P(
    Sums, PlasmaLevels,
    ::testing::Values(LevelCase{"all crests", {512, 512, 512, 512}},        // v = 1
                      LevelCase{"all troughs", {1536, 1536, 1536, 1536}},  // v = 0
                      LevelCase{"zero", {0, 1024, 0, 1024}},
                      LevelCase{"smallest entries", {1, 1023, 1025, 2047}},
                      LevelCase{"tiny sum of opposites", {1, 1025, 2, 1024}},
                      LevelCase{"crest and small", {512, 1, 1, 1}},
                      LevelCase{"cancelling to a small rest", {300, 1324, 301, 1}},
                      LevelCase{"near one", {511, 513, 510, 514}},
                      LevelCase{"near minus one", {1535, 1537, 1534, 1538}}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return test_names::readable(info.param.name); });

// Every pair of first two sines, with a few ends after them, and a long
// run of pseudo-random sets of four: the rounding of every partial sum.
TEST(PlasmaWholeNumbers, LevelEqualsTheFloatSumForEveryPairOfSines) {
    build_sin_table();
    const int tails[][2] = {{0, 0}, {512, 1536}, {1, 1023}, {700, 1900}};
    long long wrong = 0;
    for (const auto& tail : tails) {
        for (int a = 0; a < 2048; ++a) {
            for (int b = 0; b < 2048; ++b) {
                float sines[4] = {sine_of_step(a), sine_of_step(b), sine_of_step(tail[0]), sine_of_step(tail[1])};
                float got = plasma_level_fast(sines), want = plasma_level(sines);
                if (float_bits(got) != float_bits(want) && wrong++ < 5) {
                    ADD_FAILURE() << "steps " << a << ", " << b << ", " << tail[0] << ", " << tail[1] << ": "
                                  << got << " against " << want;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(PlasmaWholeNumbers, LevelEqualsTheFloatSumForPseudoRandomSetsOfFour) {
    build_sin_table();
    uint32_t state = 12345;
    long long wrong = 0;
    for (int i = 0; i < 2000000; ++i) {
        int steps[4];
        for (int k = 0; k < 4; ++k) {
            state = state * 1664525u + 1013904223u;
            steps[k] = int(state >> 21);  // 0..2047
        }
        float sines[4] = {sine_of_step(steps[0]), sine_of_step(steps[1]), sine_of_step(steps[2]),
                          sine_of_step(steps[3])};
        float got = plasma_level_fast(sines), want = plasma_level(sines);
        if (float_bits(got) != float_bits(want) && wrong++ < 5) {
            ADD_FAILURE() << "steps " << steps[0] << ", " << steps[1] << ", " << steps[2] << ", " << steps[3]
                          << ": " << got << " against " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// fast_sqrt's formula y * (1.5 - (x * 0.5) * (y * y)) * x evaluated the way
// the plasma's loop evaluates it: in the x87's 64-bit-mantissa registers in
// the i386 build, in double in the native one, then rounded to a double.
// (math/scalar.cpp's fast_sqrt, compiled with -ffloat-store, rounds each
// step to a double on the x87, so it can differ from this in the last bit.)
using Evaluated = EvaluatedDouble;

double formula_sqrt(float x) {
    int32_t i;
    std::memcpy(&i, &x, sizeof i);
    int32_t guess = 0x5F3759DF - (i >> 1);
    float y;
    std::memcpy(&y, &guess, sizeof y);
    Evaluated half = Evaluated(x) * 0.5;
    Evaluated square = Evaluated(y) * Evaluated(y);
    Evaluated step = Evaluated(1.5) - half * square;
    Evaluated inverse = Evaluated(y) * step;
    return double(inverse * Evaluated(x));
}

// With x * 0.5 read off the bits of x: every float of the
// binades given, and every 4099th float from below the smallest squared
// distance the plasma can meet up to past its largest.
TEST(PlasmaWholeNumbers, SqrtEqualsTheFormulaInTheEvaluationPrecision) {
    long long checked = 0, wrong = 0;
    auto check = [&](float x) {
        double got = plasma_sqrt_fast(x), want = formula_sqrt(x);
        if (double_bits(got) != double_bits(want) && wrong++ < 5) {
            ADD_FAILURE() << "x = " << x << ": " << got << " against " << want;
        }
        ++checked;
    };
    check(0.0f);
    const int whole_binades[] = {-52, 0, 1, 17};  // [2^e, 2^(e+1))
    for (int e : whole_binades) {
        uint32_t first = float_bits(std::ldexp(1.0f, e)), last = float_bits(std::ldexp(1.0f, e + 1));
        for (uint32_t b = first; b < last; ++b) check(float_from_bits(b));
    }
    for (uint32_t b = float_bits(std::ldexp(1.0f, -60)); b < float_bits(std::ldexp(1.0f, 19)); b += 4099) {
        check(float_from_bits(b));
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checked, 4LL << 23) << "four whole binades and the samples";
}

}  // namespace
