// The machine's last picture: what stopped it, over the frame it was on.
#pragma once

#include "hw/exceptions.h"

// Draws the message of a processor exception, or of an NMI that reported a
// hardware error, over back_buffer, and shows it through the display with
// the RGB332 palette. Called by the exception stubs with interrupts off, on
// a stack of their own; they halt the processor for good when it returns.
// The fault may have come at any instruction, half way through drawing a
// frame or inside the tick, so it relies on nothing but back_buffer's
// address, the font and the display's two routines.
extern "C" void show_fault_screen(const ProcessorFault* fault);
