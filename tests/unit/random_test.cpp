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


// The jump ahead against the draws themselves: a piece of a frame drawn on
// another processor starts where the rows before it leave the generator.
struct JumpCase {
    uint32_t state;
    uint32_t draws;
};

TEST(RandomJump, EqualsThatManyDraws) {
    const JumpCase cases[] = {
        {0x12346969u, 0},     {0x12346969u, 1},     {0x12346969u, 2},    {0x9BDFE7DFu, 319},
        {0x9BDFE7DFu, 320},   {0xB9D5B6BBu, 64000}, {0x80000001u, 65537}, {0xFFFFFFFFu, 128000},
    };
    for (const JumpCase& c : cases) {
        uint32_t stepped = c.state;
        for (uint32_t i = 0; i < c.draws; ++i) stepped = random_step(stepped);
        EXPECT_EQ(random_state_after(c.state, c.draws), stepped) << c.state << " after " << c.draws;
    }
    // The two draws the sequence above names.
    EXPECT_EQ(random_state_after(0x12346969u, 2), 0x66AF0208u);
}

TEST(RandomJump, ZeroStaysZeroAndJumpsAdd) {
    EXPECT_EQ(random_state_after(0, 123456789u), 0u);
    // The highest power of two of a count takes the last matrix.
    const uint32_t a = 0x80000000u, b = 0x7FFFFFFFu;
    EXPECT_EQ(random_state_after(random_state_after(0x12346969u, a), b), random_state_after(0x12346969u, a + b));
    EXPECT_EQ(random_state_after(random_state_after(0x12346969u, 1000), 24000), random_state_after(0x12346969u, 25000));
}

TEST(RandomJump, StreamDrawsTheGeneratorsNumbers) {
    random_state = 0x12346969;
    RandomStream stream = {random_state_after(0x12346969, 5)};
    for (int i = 0; i < 5; ++i) random_next();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(random_next(stream), random_next()) << "draw " << i;
}

}  // namespace
