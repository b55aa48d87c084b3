// The interrupt table, and the start of the tick and the keyboard's
// interrupts: through the two 8259 controllers and the 8254 timer, or on a
// PC without them through the APICs (hw/interrupt_hardware.h).
#pragma once
#include "hw/idt.h"

// Starts the interrupt controllers the platform chose (the 8259s remapped
// to vectors 32-47, or the APICs), fills vectors 0-47 (the processor's
// exceptions and the NMI, hw/exceptions.h, then the lines), loads the table,
// starts the 60 Hz timer and enables interrupts.
void setup_interrupts();
