// Start-up of the programme and the frame loop.
#pragma once
#include <stdint.h>

extern float random_points[8];   // four points x0, y0 .. x3, y3, whole numbers 0..383
extern uint8_t colour_ring[48];  // RGB332 colours, one turn of three phased sines

// Everything before the frame loop: seed, tables, display, interrupts.
void start_up();
void build_random_points();
void build_colour_ring();
// Spins until the tick has presented the frame that draw_frame handed over.
void wait_for_presentation();

extern "C" [[noreturn]] void demo_main();
