#include <gtest/gtest.h>

#include "hw/random.h"

namespace {

TEST(Random, ShiftXorSequenceFromTheStartState) {
    random_state = 0x12346969;
    EXPECT_EQ(random_next(), 970307259);
    EXPECT_EQ(random_state, 0xB9D5B6BBu);
    EXPECT_EQ(random_next(), 1722745352);
    EXPECT_EQ(random_state, 0x66AF0208u);
}

TEST(Random, ZeroIsAFixedPoint) {
    random_state = 0;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(random_next(), 0);
    EXPECT_EQ(random_state, 0u);
}

TEST(Random, TopBitStaysInTheStateButNotInTheDraw) {
    random_state = 0x12346969;  // walk until a state has bit 31 set
    int32_t draw = 0;
    for (int i = 0; i < 100; ++i) {
        draw = random_next();
        ASSERT_GE(draw, 0);
        if (random_state & 0x80000000u) break;
    }
    ASSERT_TRUE(random_state & 0x80000000u);
    EXPECT_EQ(uint32_t(draw), random_state & 0x7FFFFFFFu);
}

TEST(Random, FloatStaysInTheHalfOpenUnitInterval) {
    random_state = 0x12346969;
    for (int i = 0; i < 10000; ++i) {
        double f = random_float();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
    }
    random_state = 0x12346969;
    EXPECT_EQ(random_float(), 970307259 / 2147483648.0);
}

}  // namespace
