// The arithmetic of a tick taken from a timer whose rate is measured
// against a reference clock: counters that wrap, and the periodic count.
#pragma once
#include <stdint.h>

// numerator / denominator, truncated; 0 for a denominator of 0. The 32-bit
// programs carry no run-time library, whose helper a plain 64-bit `/`
// would call.
uint64_t divide_u64(uint64_t numerator, uint64_t denominator);

// How far a counter `bits` wide (1-64) moved from `before` to `after`,
// through at most one wrap.
uint64_t counter_advance(uint64_t before, uint64_t after, uint32_t bits);

// The periodic count for `ticks_per_second` ticks, from a measurement in
// which the timer counted `timer_counts` while the reference clock, at
// `reference_hz`, counted `reference_counts`: timer rate / tick rate,
// rounded to the nearest whole count. 0 when the measurement cannot give
// one (no reference counts, or a count beyond 32 bits).
uint32_t periodic_count(uint64_t timer_counts, uint64_t reference_counts, uint64_t reference_hz,
                        uint32_t ticks_per_second);
