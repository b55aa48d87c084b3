// The timer tick: the programme's only time base and the frame presenter.
#pragma once
#include <stdint.h>

// 0: the frame code owns its frame. 1: a finished frame waits for the tick.
extern volatile int32_t frame_ready;

extern volatile int32_t tick_count;   // ticks since interrupts were enabled
extern volatile float clock_seconds;  // +1/60 per tick, rounded to float
extern volatile int32_t clock_ms;     // +16 per tick (1000/60 truncated)

// Hands a finished frame (VIDEO_MEMORY_BYTES bytes, 4-byte aligned) and the
// palette it is to be shown under (PALETTE_BYTES, or null to keep the one
// loaded) to the next tick, which shows them together; until then the
// frame code leaves both alone.
void present_at_next_tick(const uint8_t* frame, const uint8_t* palette);

// Runs on every IRQ 0, called by the interrupt stub (hence the C name):
// shows a finished frame through the display (its palette first), then
// advances the clocks, then takes a USB keyboard's reports.
extern "C" void timer_tick();
