// The arithmetic of the measured tick: counters that wrap, the periodic
// count, and the long division the 32-bit programs do it with.

#include <gtest/gtest.h>

#include "hw/tick_calibration.h"

namespace {

TEST(TickCalibration, CounterAdvanceThroughOneWrap) {
    struct Case {
        uint64_t before, after;
        uint32_t bits;
        uint64_t advance;
    };
    const Case cases[] = {
        {100, 250, 24, 150},
        {0xFFFFF0, 0x10, 24, 0x20},        // a 24-bit PM timer wrapping
        {0xFFFFFFF0, 0x10, 32, 0x20},      // a 32-bit one
        {0xFFF0, 0x0010, 16, 0x20},        // the 8254's 16 bits
        {5, 5, 32, 0},
        {~uint64_t(0), 1, 64, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(counter_advance(c.before, c.after, c.bits), c.advance) << c.before << " -> " << c.after;
    }
}

TEST(TickCalibration, PeriodicCountIsTheTimerRateOverTheTickRateRounded) {
    struct Case {
        const char* name;
        uint64_t timer_counts, reference_counts, reference_hz;
        uint32_t count;
    };
    const Case cases[] = {
        // 1 GHz against a 100 MHz HPET over 100 ms: 10^9 / 60 = 16 666 666.67.
        {"1 GHz timer, HPET", 100000000, 10000000, 100000000, 16666667},
        // 25 MHz against the 3.579545 MHz PM timer over 357 954 counts.
        {"25 MHz timer, PM timer", 2500000, 357954, 3579545, 416667},
        // The 8254 as the reference: 1 193 182 Hz over 119 318 counts.
        {"200 MHz timer, 8254", 20000000, 119318, 1193182, 3333339},
        {"no reference counts", 1000, 0, 100000000, 0},
        {"timer past 32 bits", uint64_t(1) << 32, 1000, 1000, 0},
        {"count past 32 bits", 0xFFFFFFFF, 1, 1000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(periodic_count(c.timer_counts, c.reference_counts, c.reference_hz, 60), c.count) << c.name;
    }
}

TEST(TickCalibration, LongDivisionMatchesTheMachines) {
    const uint64_t cases[][2] = {
        {1000000000000000ULL, 10000000}, {~uint64_t(0), 3}, {~uint64_t(0), ~uint64_t(0)},
        {12345, 1},   {7, 8},           {uint64_t(1) << 63, (uint64_t(1) << 32) + 1},
    };
    for (const auto& c : cases) EXPECT_EQ(divide_u64(c[0], c[1]), c[0] / c[1]) << c[0] << " / " << c[1];
    EXPECT_EQ(divide_u64(5, 0), 0u);
}

}  // namespace
