// Which chips the tick and the keyboard's interrupts come through, chosen
// once from what the machine says: where the 8259 pair and the 8254 both
// answer, the PC of the 1990s, untouched; where either is missing and the
// ACPI tables describe the APICs, the local APIC and the I/O APIC.
#include "hw/acpi.h"
#include "hw/interrupt_hardware.h"
#include "hw/pc/apic_interrupts.h"
#include "hw/pc/local_apic.h"
#include "hw/ports.h"

namespace {
constexpr uint32_t PIC_MASTER_DATA = 0x21;
constexpr uint32_t PIT_CHANNEL0 = 0x40;
constexpr uint32_t UNDECODED = 0xFF;         // a port nothing answers reads as all ones
constexpr uint32_t PROBE_MASK = 0xA5;        // a mask a BIOS would not leave
constexpr uint32_t ALL_MASKED = 0xFF;
constexpr int PIT_PROBE_READS = 64;

// The master's mask register reads back what was written. Only a mask of
// all ones (which a firmware may leave) needs the write to tell.
bool pics_answer() {
    if (inb(PIC_MASTER_DATA) != UNDECODED) return true;
    outb(PIC_MASTER_DATA, PROBE_MASK);
    bool answers = inb(PIC_MASTER_DATA) == PROBE_MASK;
    outb(PIC_MASTER_DATA, ALL_MASKED);
    return answers;
}

// A running counter's bytes change from read to read; with no 8254 every
// read is all ones. Reading changes no setting of the counter.
bool pit_answers() {
    for (int i = 0; i < PIT_PROBE_READS; ++i) {
        if (inb(PIT_CHANNEL0) != UNDECODED) return true;
    }
    return false;
}

const InterruptHardware* chosen;

const InterruptHardware& choose() {
    // A machine without ACPI's interrupt table is the PC of the 1990s.
    if (!machine_tables.has_madt) return LEGACY_INTERRUPT_HARDWARE;
    apic_tick.legacy_pics = (machine_tables.madt_flags & MADT_PCAT_COMPAT) != 0 && pics_answer();
    apic_tick.legacy_pit = pit_answers();
    if (apic_tick.legacy_pics && apic_tick.legacy_pit) return LEGACY_INTERRUPT_HARDWARE;
    if (!local_apic_present()) return LEGACY_INTERRUPT_HARDWARE;
    return APIC_INTERRUPT_HARDWARE;
}
}  // namespace

const InterruptHardware& choose_interrupt_hardware() {
    if (chosen == nullptr) chosen = &choose();
    return *chosen;
}
