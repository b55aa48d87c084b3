/*
 * Reaches an I/O APIC's registers indirectly: an index goes into one memory-mapped word, then the
 * data passes through another. Masking walks the listed controllers; routing picks the one whose
 * input range holds the line's interrupt number and programs that entry. Masking must come before
 * routing, or it would close the routed line again.
 */
#include "hw/pc/io_apic.h"

#include "hw/mmio.h"

namespace {
constexpr uint32_t REGISTER_SELECT = 0x00;  // the index of the register IOWIN reaches
constexpr uint32_t REGISTER_WINDOW = 0x10;
constexpr uint32_t VERSION = 0x01;          // bits 23-16: the last redirection entry
constexpr uint32_t REDIRECTION_TABLE = 0x10;  // two registers an input, low then high
constexpr uint32_t LAST_ENTRY_SHIFT = 16;
constexpr uint32_t LAST_ENTRY_MASK = 0xFF;

constexpr uint32_t ENTRY_MASKED = 1 << 16;
constexpr uint32_t ENTRY_LEVEL = 1 << 15;
constexpr uint32_t ENTRY_ACTIVE_LOW = 1 << 13;
constexpr uint32_t DESTINATION_SHIFT = 24;   // physical destination: the APIC ID, high register

// The selected index stays in the device, so no other access to the same I/O APIC may come between
// these two steps.
uint32_t read(uint32_t base, uint32_t index) {
    mmio_write32(base + REGISTER_SELECT, index);
    return mmio_read32(base + REGISTER_WINDOW);
}

void write(uint32_t base, uint32_t index, uint32_t value) {
    mmio_write32(base + REGISTER_SELECT, index);
    mmio_write32(base + REGISTER_WINDOW, value);
}

uint32_t input_count(uint32_t base) {
    uint32_t version = read(base, VERSION);
    if (version == 0xFFFFFFFF) return 0;  // nothing answers there
    // The field holds the last entry's number, so 23 means 24 inputs; all ones, unchecked, would
    // give 256.
    return ((version >> LAST_ENTRY_SHIFT) & LAST_ENTRY_MASK) + 1;
}
}  // namespace

void io_apic_mask_all(const MachineTables& tables) {
    for (uint32_t i = 0; i < tables.io_apic_count; ++i) {
        uint32_t base = tables.io_apics[i].address;
        uint32_t inputs = input_count(base);
        for (uint32_t input = 0; input < inputs; ++input) {
            write(base, REDIRECTION_TABLE + 2 * input, ENTRY_MASKED);
        }
    }
}

bool io_apic_route_isa(const MachineTables& tables, uint32_t isa_irq, uint8_t vector, uint32_t apic_id) {
    AcpiOverride route = isa_interrupt_route(tables, isa_irq);
    for (uint32_t i = 0; i < tables.io_apic_count; ++i) {
        const AcpiIoApic& io = tables.io_apics[i];
        // The first test keeps the unsigned subtraction from wrapping; with base 24 and 24 inputs,
        // 24 to 47 pass.
        if (route.gsi < io.gsi_base || route.gsi - io.gsi_base >= input_count(io.address)) continue;
        uint32_t entry = vector;
        if ((route.flags & INTI_POLARITY_MASK) == INTI_ACTIVE_LOW) entry |= ENTRY_ACTIVE_LOW;
        if ((route.flags & INTI_TRIGGER_MASK) == INTI_LEVEL) entry |= ENTRY_LEVEL;
        // Input 2 has its low register at 0x14 and its high one at 0x15.
        uint32_t index = REDIRECTION_TABLE + 2 * (route.gsi - io.gsi_base);
        // The destination first, while the entry is still masked.
        write(io.address, index, ENTRY_MASKED);
        write(io.address, index + 1, apic_id << DESTINATION_SHIFT);
        write(io.address, index, entry);
        return true;
    }
    return false;
}
