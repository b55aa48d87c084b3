// One xHCI controller: taken from the firmware, reset, given its memory
// (hw/pc/xhci_memory.h) and running, with its clock and its root ports.
// Its events are not signalled: the driver reads the event ring itself.
#pragma once
#include <stdint.h>

#include "hw/pc/pci_config.h"
#include "hw/usb/xhci_capabilities.h"

struct Xhci {
    uint32_t registers;  // where the controller's BAR 0 lies
    uint32_t register_bytes;
    uint32_t operational, runtime, doorbells;  // addresses of the register blocks
    XhciLayout layout;
    ExtendedCapabilities capabilities;
    uint32_t slots_enabled;
    // The controller's own clock, counted on from its 14-bit frame index.
    uint32_t last_frame_index;
    uint32_t microframes;
};
extern Xhci xhci;

constexpr uint32_t MICROFRAMES_PER_MS = 8;  // a microframe is 125 us

// Takes the controller from the firmware, resets it and gives it its
// memory. UNUSABLE: its registers are out of reach or it asks for what the
// driver does not give, and it is left as it was or halted; NO_ANSWER: it
// would not halt or reset in time. Then its rings (hw/pc/xhci_rings.h) and
// run_xhci, which starts it and its clock.
enum class XhciStart { UNUSABLE, NO_ANSWER, PREPARED };
XhciStart prepare_xhci(PciFunction function);
bool run_xhci();
// Halts it, so that it no longer touches its memory; false if it would not halt.
bool stop_xhci();

// A 64-bit register, as two 32-bit writes, low half first.
void write_register64(uint32_t low_register, uint32_t value);

// Microframes since the controller started: its clock for every wait.
uint32_t xhci_microframes();

// A wait's end, in microframes; it also ends after so many looks at the
// clock, should the clock not move.
struct Deadline {
    uint32_t end;
    uint32_t looks_left;
};
Deadline deadline_in(uint32_t microframes);
bool deadline_passed(Deadline& deadline);
void wait_microframes(uint32_t microframes);

// A root port's status and control register (PORTSC), ports from 1.
uint32_t read_root_port(uint32_t port);
// Writes the bits given (a reset, change bits to clear) and keeps the port's power.
void write_root_port(uint32_t port, uint32_t bits);
// Resets a root port where its device needs it and waits, bounded, until
// it is enabled; false when no device is there or it does not come up.
bool enable_root_port(uint32_t port);
// Switches on the root ports' power where the controller switches it.
void power_root_ports();
