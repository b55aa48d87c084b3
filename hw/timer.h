// The timer tick: the programme's only time base and the frame presenter.
#pragma once
#include <stdint.h>

// 0: the frame code owns back_buffer. 1: a finished frame waits for the tick.
extern volatile int32_t frame_ready;

extern volatile int32_t tick_count;   // ticks since interrupts were enabled
extern volatile float clock_seconds;  // +1/60 per tick, rounded to float
extern volatile int32_t clock_ms;     // +16 per tick (1000/60 truncated)

// Runs on every IRQ 0: presents a finished frame, then advances the clocks.
void timer_tick();
