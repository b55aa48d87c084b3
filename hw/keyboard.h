// The 8042 keyboard controller's keyboard: its scan codes into the key
// state (hw/key_state.h).
#pragma once
#include "hw/key_state.h"

// Runs on every IRQ 1, and on IRQ 12 (the mouse port), called by the
// interrupt stubs (hence the C name): reads one byte from the controller;
// a scan code (set 1) updates the flags, a mouse byte is dropped.
extern "C" void keyboard_irq();

// Reads and drops the bytes waiting in the keyboard controller. Called once
// before interrupts are enabled; see keyboard.cpp.
void drain_keyboard_controller();
