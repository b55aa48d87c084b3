// The generator's draws from a chosen state, read without disturbing the
// state the code under test left: a test sets the state, runs a frame and
// compares what the frame took with these.
#pragma once
#include <stdint.h>

#include <vector>

#include "hw/random.h"

// The next n draws from a generator state, leaving the generator as it was.
inline std::vector<int32_t> draws_from(uint32_t state, int n) {
    uint32_t saved = random_state;
    random_state = state;
    std::vector<int32_t> draws;
    for (int i = 0; i < n; ++i) draws.push_back(random_next());
    random_state = saved;
    return draws;
}

// The generator state n draws after the given one.
inline uint32_t state_after(uint32_t state, int n) {
    uint32_t saved = random_state;
    random_state = state;
    for (int i = 0; i < n; ++i) random_next();
    uint32_t after = random_state;
    random_state = saved;
    return after;
}
