// The one random generator of the system, seeded from the CMOS clock.
#pragma once
#include <stdint.h>

extern uint32_t random_state;

// Mixes the CMOS date and time into the fixed start state.
void seed_random();
// Next draw, 0 .. 2 147 483 647. Inline: the noise and glitch effects
// draw up to 128 000 numbers a frame.
constexpr uint32_t random_step(uint32_t s) {
    // Right 5, left 13, right 17, with the old state folded back in.
    uint32_t u = s ^ (s >> 5);
    uint32_t v = u ^ (u << 13);
    return s ^ v ^ (v >> 17);
}
inline int32_t random_next() {
    random_state = random_step(random_state);
    return int32_t(random_state & 0x7FFFFFFF);
}

// The same sequence from a state of the caller's own: a piece of a frame
// drawn on another processor takes its numbers from a stream that starts
// where the generator would be after the draws of the pieces before it.
struct RandomStream {
    uint32_t state;
};
inline int32_t random_next(RandomStream& stream) {
    stream.state = random_step(stream.state);
    return int32_t(stream.state & 0x7FFFFFFF);
}
// The state after `draws` draws from `state`, at the cost of a few dozen
// draws however many are skipped.
uint32_t random_state_after(uint32_t state, uint32_t draws);
// Next draw scaled to [0, 1) in steps of 2^-31.
double random_float();
