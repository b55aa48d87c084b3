// The one random generator of the system, seeded from the CMOS clock.
#pragma once
#include <stdint.h>

extern uint32_t random_state;

// Mixes the CMOS date and time into the fixed start state.
void seed_random();
// Next draw, 0 .. 2 147 483 647. Inline: the noise and glitch effects
// draw up to 128 000 numbers a frame.
inline int32_t random_next() {
    // Right 5, left 13, right 17, with the old state folded back in.
    uint32_t s = random_state;
    uint32_t u = s ^ (s >> 5);
    uint32_t v = u ^ (u << 13);
    uint32_t next = s ^ v ^ (v >> 17);
    random_state = next;
    return int32_t(next & 0x7FFFFFFF);
}
// Next draw scaled to [0, 1) in steps of 2^-31.
double random_float();
