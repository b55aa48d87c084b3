// Start-up of the programme and the frame loop.
#pragma once

// Everything before the frame loop: seed, tables, display, interrupts.
void start_up();
// Spins until the tick has presented the frame that draw_frame handed over.
void wait_for_presentation();

extern "C" [[noreturn]] void demo_main();
