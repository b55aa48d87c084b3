// A free-running clock of known rate, for measuring the local APIC timer
// and for short waits: the HPET's main counter where the machine has one,
// else the ACPI PM timer, else the 8254's channel 2 (the speaker's, so that
// channel 0 stays the legacy tick's). Its counts are extended past the
// counter's wrap by reading it often enough: at least once a wrap period
// (the 8254's 55 ms is the shortest).
#pragma once
#include <stdint.h>

#include "hw/acpi.h"

enum class ReferenceKind : uint32_t { NONE = 0, HPET = 1, PM_TIMER = 2, PIT_CHANNEL_2 = 3 };

struct ReferenceClock {
    ReferenceKind kind;
    uint32_t address;    // the HPET's registers, or the timer's I/O port
    uint32_t bits;       // the counter's width
    uint64_t hz;
    uint64_t last_raw;   // the counter as last read
    uint64_t counts;     // counts since the clock was started
};

// The machine's reference clock, for a debugger.
extern ReferenceClock reference_clock;

// Chooses and starts the clock from the tables on its first call; false
// when the machine has none that answers.
bool start_reference_clock(const MachineTables& tables);

// Counts since start_reference_clock.
uint64_t reference_clock_now();

// Waits at least `microseconds` (for the APIC's INIT-SIPI-SIPI: 10 ms,
// 200 us). Needs a started clock; returns at once without one.
void delay_microseconds(uint32_t microseconds);
