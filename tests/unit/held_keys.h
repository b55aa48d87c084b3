// Sets the eight key flags as if exactly the given keys were held.
#pragma once

#include "hw/key_state.h"

enum : unsigned { W = 1, A = 2, S = 4, D = 8, UP = 16, DOWN = 32, LEFT = 64, RIGHT = 128 };

inline void hold(unsigned keys) {
    key_w = (keys & W) != 0;
    key_a = (keys & A) != 0;
    key_s = (keys & S) != 0;
    key_d = (keys & D) != 0;
    key_up = (keys & UP) != 0;
    key_down = (keys & DOWN) != 0;
    key_left = (keys & LEFT) != 0;
    key_right = (keys & RIGHT) != 0;
}
