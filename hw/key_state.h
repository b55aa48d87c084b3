// The program's key state: a held-key flag for each of the eight keys the
// interactive scenes read, and one look at all eight for a frame. Written
// only in interrupt context, by the 8042's handler (hw/keyboard.h) and by
// the USB keyboard's poll in the tick, which never run inside each other.
#pragma once
#include <stdint.h>

// 1 while the key is held, 0 otherwise. Read from memory on every look,
// since a handler may change them at any time.
extern volatile int32_t key_w;
extern volatile int32_t key_a;
extern volatile int32_t key_s;
extern volatile int32_t key_d;
extern volatile int32_t key_up;
extern volatile int32_t key_down;
extern volatile int32_t key_left;
extern volatile int32_t key_right;

// The eight flags as they stand, each read once: the frame loop takes
// this with the frame's time, so that a frame sees one set of keys.
struct HeldKeys {
    bool w, a, s, d, up, down, left, right;
};
HeldKeys held_keys();
bool any_key_held(const HeldKeys& keys);
