// The memory an xHCI controller reads and writes by itself: device
// contexts, rings, the scratchpad pages it may ask for, and the buffers of
// the transfers. One fixed global, aligned as the controller requires; the
// program runs with paging off, so an address here is the physical address
// the controller is given. It lies in the program's own memory from 16 MiB
// up, which the loader has checked is RAM.
#pragma once
#include <stdint.h>

#include "hw/pc/xhci_registers.h"

constexpr uint32_t PAGE_BYTES = 4096;              // the only page size the driver offers
// A hub and a keyboard; every other device gives its slot back at once.
constexpr uint32_t MAX_DEVICE_SLOTS = 4;
// The program with all of this must still fit in a 20 MiB PC under the
// BIOS's reserved top: a controller asking for more is left alone.
constexpr uint32_t MAX_SCRATCHPAD_PAGES = 16;
constexpr uint32_t DEVICE_CONTEXT_BYTES = 32 * 64; // 32 contexts of up to 64 bytes
constexpr uint32_t COMMAND_RING_TRBS = 16;
constexpr uint32_t EVENT_RING_TRBS = 64;
constexpr uint32_t TRANSFER_RING_TRBS = 16;
constexpr uint32_t CONTROL_BUFFER_BYTES = 1024;    // the largest configuration read
constexpr uint32_t REPORT_BUFFER_BYTES = 64;       // one packet of a boot keyboard

struct XhciMemory {
    alignas(PAGE_BYTES) uint8_t scratchpad_pages[MAX_SCRATCHPAD_PAGES][PAGE_BYTES];
    // An input context (33 contexts) must not cross a page.
    alignas(PAGE_BYTES) uint32_t input_context[PAGE_BYTES / 4];
    alignas(DEVICE_CONTEXT_BYTES) uint32_t device_contexts[MAX_DEVICE_SLOTS + 1][DEVICE_CONTEXT_BYTES / 4];
    // By slot number; entry 0 points to the scratchpad pointers.
    alignas(64) uint32_t device_context_pointers[MAX_DEVICE_SLOTS + 1][2];
    alignas(64) uint32_t scratchpad_pointers[MAX_SCRATCHPAD_PAGES][2];
    alignas(64) EventSegment event_segment;
    // Rings are aligned to their size, so none crosses a 64 KiB boundary.
    alignas(EVENT_RING_TRBS * 16) Trb event_ring[EVENT_RING_TRBS];
    alignas(COMMAND_RING_TRBS * 16) Trb command_ring[COMMAND_RING_TRBS];
    alignas(TRANSFER_RING_TRBS * 16) Trb control_rings[MAX_DEVICE_SLOTS + 1][TRANSFER_RING_TRBS];
    alignas(TRANSFER_RING_TRBS * 16) Trb report_ring[TRANSFER_RING_TRBS];
    // A data buffer must not cross a 64 KiB boundary either.
    alignas(CONTROL_BUFFER_BYTES) uint8_t control_buffer[CONTROL_BUFFER_BYTES];
    // One buffer for each place of the report ring.
    alignas(REPORT_BUFFER_BYTES) uint8_t reports[TRANSFER_RING_TRBS][REPORT_BUFFER_BYTES];
};

extern volatile XhciMemory xhci_memory;

// The physical address of a place in it.
inline uint32_t physical_address(const volatile void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// Zero everything but the scratchpad pages, which are the controller's.
void clear_xhci_memory();
