// A USB keyboard, beside the 8042's or instead of it. The platform finds
// and sets it up once and reads it on every tick; its keys reach the same
// eight flags (hw/keyboard.h). Where the machine has no USB controller or
// no keyboard on it, both do nothing.
#pragma once

// Called once by start_up before interrupts are enabled. Every wait in it
// is bounded: a controller or device that does not answer is left alone.
void start_usb_keyboard();
// Called by timer_tick: takes the reports that came since the last tick.
void poll_usb_keyboard();
