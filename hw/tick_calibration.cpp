#include "hw/tick_calibration.h"

uint64_t divide_u64(uint64_t numerator, uint64_t denominator) {
    if (denominator == 0) return 0;
    // Long division, one bit of the quotient at a time.
    uint64_t quotient = 0;
    uint64_t remainder = 0;
    for (int bit = 63; bit >= 0; --bit) {
        remainder = remainder << 1 | ((numerator >> bit) & 1);
        if (remainder >= denominator) {
            remainder -= denominator;
            quotient |= uint64_t(1) << bit;
        }
    }
    return quotient;
}

uint64_t counter_advance(uint64_t before, uint64_t after, uint32_t bits) {
    uint64_t mask = bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    return (after - before) & mask;
}

uint32_t periodic_count(uint64_t timer_counts, uint64_t reference_counts, uint64_t reference_hz,
                        uint32_t ticks_per_second) {
    // count = timer_counts * reference_hz / (reference_counts * ticks_per_second).
    // The product fits 64 bits for any timer a 32-bit counter measures
    // (below 2^32 counts) against any reference up to 4 GHz.
    if (reference_counts == 0 || ticks_per_second == 0 || timer_counts >> 32 != 0 || reference_hz >> 32 != 0 ||
        reference_counts >> 32 != 0) {
        return 0;
    }
    uint64_t numerator = timer_counts * reference_hz;
    uint64_t denominator = reference_counts * ticks_per_second;
    uint64_t count = divide_u64(numerator + denominator / 2, denominator);
    return count >> 32 != 0 ? 0 : uint32_t(count);
}
