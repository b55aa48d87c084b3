// The simulated PC is the PC of the 1990s: an 8259 pair and an 8254.
#include "hw/interrupt_hardware.h"

const InterruptHardware& choose_interrupt_hardware() { return LEGACY_INTERRUPT_HARDWARE; }
