// The local APIC of the processor running the code, in xAPIC mode through
// its memory-mapped registers. One layer for the whole machine: the tick on
// a PC without an 8259 pair or an 8254 (enable, end of interrupt, the
// spurious vector, the timer), and the start of the other processors
// (INIT and STARTUP IPIs to one APIC ID, each waiting for delivery).
//
// local_apic_enable must come first; every other call uses the address it
// was given. The tick's path calls it from setup_interrupts; a processor
// start-up on a machine whose tick still comes from the 8254 calls it
// itself (it is harmless twice).
#pragma once
#include <stdint.h>

constexpr uint32_t LOCAL_APIC_DEFAULT_ADDRESS = 0xFEE00000;

// Whether the processor has a local APIC (CPUID).
bool local_apic_present();

// Switches the APIC on at `address` (the MADT's, after its override): the
// global enable in IA32_APIC_BASE (leaving x2APIC mode if the firmware
// chose it, since these calls speak xAPIC), the spurious vector (whose low
// four bits must be set: 0xFF) with the software enable, task priority 0,
// LINT0 and the error interrupt masked.
void local_apic_enable(uint32_t address, uint8_t spurious_vector);

// This processor's APIC ID (bits 31-24 of the ID register).
uint32_t local_apic_id();

// Ends the interrupt in service; every interrupt the APIC delivered but a
// spurious one needs it.
void local_apic_end_of_interrupt();

// The timer, counting at the APIC's own clock divided by 1.
// Counts down from `initial_count` once, raising nothing: for measuring
// the timer's rate.
void local_apic_timer_count_down(uint32_t initial_count);
// Periodic: `vector` every `initial_count` counts, from now.
void local_apic_timer_periodic(uint8_t vector, uint32_t initial_count);
uint32_t local_apic_timer_current();

// IPIs to the processor whose APIC ID is `apic_id`, in physical
// destination mode, each waiting until the APIC has sent it. False when it
// was not sent within about a millisecond of polling.
// INIT: the target resets and waits for a STARTUP.
bool local_apic_send_init(uint32_t apic_id);
// STARTUP: the target starts in real mode at `vector_page` << 12 (the page
// must lie below 1 MiB: vector_page 0x01-0xFF).
bool local_apic_send_startup(uint32_t apic_id, uint8_t vector_page);

// NMI to every processor but this one (a shorthand: no ID needed).
bool local_apic_send_nmi_to_others();

// The EOI stubs' call (hw/pc/apic_entry.S).
extern "C" void apic_end_of_interrupt();
