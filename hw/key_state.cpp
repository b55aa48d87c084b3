/*
 * Holds the eight key flags and copies them into a plain snapshot, which any_key_held tests
 * without looking at the volatile flags again.
 */
#include "hw/key_state.h"

volatile int32_t key_w;
volatile int32_t key_a;
volatile int32_t key_s;
volatile int32_t key_d;
volatile int32_t key_up;
volatile int32_t key_down;
volatile int32_t key_left;
volatile int32_t key_right;

HeldKeys held_keys() {
    return {key_w != 0, key_a != 0, key_s != 0, key_d != 0, key_up != 0, key_down != 0, key_left != 0, key_right != 0};
}

bool any_key_held(const HeldKeys& keys) {
    return keys.w || keys.a || keys.s || keys.d || keys.up || keys.down || keys.left || keys.right;
}
