#include "hw/pc/apic_interrupts.h"

#include "hw/acpi.h"
#include "hw/pc/io_apic.h"
#include "hw/pc/local_apic.h"
#include "hw/pc/reference_clock.h"
#include "hw/ports.h"
#include "hw/tick_calibration.h"

ApicTick apic_tick;

namespace {
constexpr uint8_t TIMER_VECTOR = 32;
constexpr uint8_t KEYBOARD_VECTOR = 33;
constexpr uint32_t KEYBOARD_ISA_IRQ = 1;
constexpr uint32_t TICKS_PER_SECOND = 60;

constexpr uint32_t PIC_MASTER_DATA = 0x21;
constexpr uint32_t PIC_SLAVE_DATA = 0xA1;
constexpr uint32_t OCW1_MASK_ALL = 0xFF;

// Long enough that the few microseconds between reading the two clocks
// weigh little more than 10^-5 of it.
constexpr uint64_t CALIBRATION_MICROSECONDS = 100000;
constexpr uint32_t TIMER_FULL_COUNT = 0xFFFFFFFF;
constexpr uint64_t MICROSECONDS_PER_SECOND = 1000000;

void start_controllers() {
    uint32_t address = machine_tables.local_apic_address != 0 ? machine_tables.local_apic_address
                                                             : LOCAL_APIC_DEFAULT_ADDRESS;
    local_apic_enable(address, APIC_SPURIOUS_VECTOR);
    if (apic_tick.legacy_pics) {
        // Off their BIOS vectors (which are the processor's exceptions)
        // first, so that a spurious IRQ 7 or 15 lands on an ignored vector.
        LEGACY_INTERRUPT_HARDWARE.start_controllers();
        outb(PIC_MASTER_DATA, OCW1_MASK_ALL);
        outb(PIC_SLAVE_DATA, OCW1_MASK_ALL);
    }
    apic_tick.apic_id = local_apic_id();
    io_apic_mask_all(machine_tables);
    apic_tick.keyboard_routed =
        io_apic_route_isa(machine_tables, KEYBOARD_ISA_IRQ, KEYBOARD_VECTOR, apic_tick.apic_id);
}

// Each end of the measurement reads the reference on both sides of the
// timer and takes the middle, from the tightest of a few tries: a try that
// an SMI, a cache miss or (in an emulator) the first run of the code
// stretched weighs nothing.
struct Reading {
    uint64_t reference_twice;  // before + after
    uint64_t spread;           // after - before
    uint32_t timer;
};

constexpr int READING_TRIES = 8;

Reading read_both() {
    Reading best{0, ~uint64_t(0), 0};
    for (int i = 0; i < READING_TRIES; ++i) {
        uint64_t before = reference_clock_now();
        uint32_t timer = local_apic_timer_current();
        uint64_t after = reference_clock_now();
        if (after - before < best.spread) best = Reading{before + after, after - before, timer};
    }
    return best;
}

void start_timer() {
    if (!start_reference_clock(machine_tables)) return;  // nothing to measure the timer by
    apic_tick.reference_kind = uint32_t(reference_clock.kind);
    apic_tick.reference_hz = reference_clock.hz;

    local_apic_timer_count_down(TIMER_FULL_COUNT);
    Reading start = read_both();
    uint64_t wait = divide_u64(CALIBRATION_MICROSECONDS * reference_clock.hz, MICROSECONDS_PER_SECOND);
    while (reference_clock_now() - start.reference_twice / 2 < wait) {
    }
    Reading end = read_both();
    apic_tick.reference_counts = (end.reference_twice - start.reference_twice) / 2;
    apic_tick.timer_counts = start.timer - end.timer;
    apic_tick.periodic_count = periodic_count(apic_tick.timer_counts, apic_tick.reference_counts,
                                              apic_tick.reference_hz, TICKS_PER_SECOND);
    if (apic_tick.periodic_count == 0) return;
    local_apic_timer_periodic(TIMER_VECTOR, apic_tick.periodic_count);
}
}  // namespace

const InterruptHardware APIC_INTERRUPT_HARDWARE = {
    start_controllers, apic_timer_entry, apic_keyboard_entry, APIC_SPURIOUS_VECTOR, apic_spurious_entry, start_timer,
    nullptr,
};
