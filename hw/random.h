// The one random generator of the system, seeded from the CMOS clock.
#pragma once
#include <stdint.h>

extern uint32_t random_state;

// Mixes the CMOS date and time into the fixed start state.
void seed_random();
// Next draw, 0 .. 2 147 483 647.
int32_t random_next();
// Next draw scaled to [0, 1) in steps of 2^-31.
double random_float();
