// The processor's time-stamp counter: cycles of a clock of a few GHz whose
// rate the program does not know. Used only to measure how long a start-up
// step took.
#pragma once
#include <stdint.h>

inline uint64_t read_time_stamp_counter() {
    uint32_t low, high;
    asm volatile("rdtsc" : "=a"(low), "=d"(high));
    return uint64_t(high) << 32 | low;
}
