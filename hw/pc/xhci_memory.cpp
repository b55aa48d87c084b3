/*
 * Holds the memory shared with the controller and zeroes the driver's part.
 */
#include "hw/pc/xhci_memory.h"

volatile XhciMemory xhci_memory;

void clear_xhci_memory() {
    // Skips the scratchpad pages only while they stay the struct's first member.
    volatile uint8_t* byte = reinterpret_cast<volatile uint8_t*>(&xhci_memory.input_context);
    volatile uint8_t* end = reinterpret_cast<volatile uint8_t*>(&xhci_memory + 1);
    while (byte < end) *byte++ = 0;
}
