// Held-key flags for the eight keys the interactive scenes read, and one
// look at all eight for a frame.
#pragma once
#include <stdint.h>

// 1 while the key is held, 0 otherwise. Written only by keyboard_irq; read
// from memory on every look, since the handler may change them at any time.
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

// Runs on every IRQ 1, and on IRQ 12 (the mouse port), called by the
// interrupt stubs (hence the C name): reads one byte from the controller;
// a scan code (set 1) updates the flags, a mouse byte is dropped.
extern "C" void keyboard_irq();

// Reads and drops the bytes waiting in the keyboard controller. Called once
// before interrupts are enabled; see keyboard.cpp.
void drain_keyboard_controller();
