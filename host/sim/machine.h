// Drives the simulated PC: power it on, start the programme, deliver ticks
// and frames deterministically, and look at the picture. Freestanding, like
// the core, so that the web build runs it too; host/sim/harness.h adds what
// the hosted builds' tests and tools check with the C++ library.
//
// Power-on brings the core's own globals (clocks, scene state, tables) back
// to the values a loader leaves them with (host/sim/core_memory.h), so one
// process can start the programme any number of times.
#pragma once
#include <stdint.h>

#include "host/sim/bus.h"
#include "host/sim/cmos.h"
#include "host/sim/cpu.h"
#include "host/sim/keyboard.h"
#include "host/sim/pic.h"
#include "host/sim/pit.h"
#include "host/sim/system_port.h"
#include "host/sim/vga.h"

namespace sim {

constexpr int DISPLAY_WIDTH = 320;  // mode 13h
constexpr int DISPLAY_HEIGHT = 200;
constexpr int RGB_FRAME_BYTES = DISPLAY_WIDTH * DISPLAY_HEIGHT * 3;

// The core's memory as a loader leaves it, every model back to its power-on
// state, the port log emptied, video memory cleared.
void power_on();
// The core's start_up: everything before the frame loop.
void start_programme();
// One timer interrupt: timer_tick, then the stub's end of interrupt.
void run_tick();
// One frame per tick: draw_frame, then run_tick, which presents it.
void run_frame();
// Frames until clock_seconds has reached the time; returns how many ran.
int run_until(float seconds);
int ticks_run();

// Video memory as the 64 000 pixel bytes, row by row.
const uint8_t* video_bytes();

// A 6-bit DAC level widened to 8 bits by repeating its top bits below it,
// (c << 2) | (c >> 4), so that 0 stays 0 and 63 becomes 255.
uint8_t widen_level(uint8_t level);
// QEMU's widening in its screendumps, (c << 2) | (c & 1) * 3, for comparing
// with pictures taken from the emulator.
uint8_t widen_level_qemu(uint8_t level);

enum class Widening { REPEAT_TOP_BITS, QEMU };

// The picture on the display: each pixel through the pixel mask and the
// DAC, widened to 8 bits per component, red, green, blue, row by row, one
// pixel every pixel_bytes (3 or more) bytes; the bytes after the blue are
// left as they are.
void write_screen_rgb(uint8_t* out, int pixel_bytes, Widening widening);

}  // namespace sim
