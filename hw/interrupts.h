// The interrupt table, and the start of the tick and the keyboard's
// interrupts: through the two 8259 controllers and the 8254 timer, or on a
// PC without them through the APICs (hw/interrupt_hardware.h).
#pragma once
#include "hw/idt.h"

// Fills the gates of the processor's exceptions and the NMI (vectors 0-31,
// hw/exceptions.h) and loads the table, the other gates still empty: the
// first step of the start-up, so that a fault while it reads the
// firmware's tables, or on another processor (which loads the same table),
// stops the machine with a message instead of resetting it.
void install_exception_gates();
// Starts the interrupt controllers the platform chose (the 8259s remapped
// to vectors 32-47, or the APICs), fills vectors 0-47 (the exceptions'
// gates again, loading the table, then the lines),
// starts the 60 Hz timer and enables interrupts.
void setup_interrupts();
