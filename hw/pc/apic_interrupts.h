// The tick and the keyboard's interrupts on a PC without the 8259 pair or
// the 8254: everything through the local APIC, the keyboard's ISA line
// through the I/O APIC, the 60 Hz tick from the local APIC timer in
// periodic mode, its rate measured once against the reference clock
// (hw/pc/reference_clock.h). The vectors are the legacy path's (32 the
// tick, 33 the keyboard), so the table and the handlers are the same.
#pragma once
#include <stdint.h>

#include "hw/interrupt_hardware.h"

constexpr uint8_t APIC_SPURIOUS_VECTOR = 0xFF;  // the low four bits must be set on the P6

// What the tick's start found and chose, for a debugger and the tests.
struct ApicTick {
    uint32_t legacy_pics;       // the 8259 pair answers (then remapped and masked)
    uint32_t legacy_pit;        // the 8254 answers
    uint32_t apic_id;           // the processor taking the interrupts
    uint32_t keyboard_routed;   // IRQ 1 reaches vector 33 through an I/O APIC
    uint32_t reference_kind;    // ReferenceKind; 0 when there was no clock to measure with
    uint32_t periodic_count;    // the timer's count per tick; 0 when it could not be measured
    uint64_t reference_hz;
    uint64_t reference_counts;  // the measurement: the reference clock's counts ...
    uint64_t timer_counts;      // ... and the timer's over the same time
};

extern ApicTick apic_tick;

extern const InterruptHardware APIC_INTERRUPT_HARDWARE;

// The stubs (hw/pc/apic_entry.S): the handler, then the end of interrupt
// to the local APIC; the spurious one returns at once, with no EOI.
extern "C" void apic_timer_entry();
extern "C" void apic_keyboard_entry();
extern "C" void apic_spurious_entry();
