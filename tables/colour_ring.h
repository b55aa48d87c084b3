// The colour ring: 48 RGB332 colours making one turn of three phased
// sines, built at start-up and read by scenes 2, 5 and 6 and by the
// shaders they hand it to.
#pragma once
#include <stdint.h>

constexpr int32_t COLOUR_RING_SIZE = 48;

extern uint8_t colour_ring[COLOUR_RING_SIZE];

void build_colour_ring();

// The colour n entries round the ring from entry 0; a negative n goes
// back round it.
inline uint8_t ring_colour(int32_t n) {
    const int32_t i = n % COLOUR_RING_SIZE;
    return colour_ring[i < 0 ? i + COLOUR_RING_SIZE : i];
}
