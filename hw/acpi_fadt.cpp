// The FADT (the PC's fixed hardware: the PM timer, the IA-PC boot flags)
// and the HPET table. Each field is read only where the table is long
// enough to hold it; older, shorter FADTs simply lack the later fields.
#include "hw/acpi_parts.h"

namespace {
constexpr uint32_t FADT_PM_TIMER_BLOCK = 76;      // 32-bit I/O port
constexpr uint32_t FADT_PM_TIMER_LENGTH = 91;     // bytes of the block: 4 when there is a timer
constexpr uint32_t FADT_IAPC_BOOT_ARCH = 109;     // 16 bits, from ACPI 2.0 (FADT revision 3)
constexpr uint32_t FADT_FLAGS = 112;
constexpr uint32_t FADT_X_PM_TIMER_BLOCK = 208;   // generic address, from ACPI 2.0
constexpr uint32_t PM_TIMER_BLOCK_BYTES = 4;
constexpr uint32_t FADT_TIMER_32_BITS = 1 << 8;   // TMR_VAL_EXT: the count is 32 bits, else 24
constexpr uint32_t BOOT_FLAGS_REVISION = 3;       // revisions 1 and 2 held a reserved field there
constexpr uint32_t BOOT_FLAG_BITS = BOOT_LEGACY_DEVICES | BOOT_8042 | BOOT_VGA_NOT_PRESENT |
                                    BOOT_CMOS_RTC_NOT_PRESENT;

// A generic address structure: space, bit width, bit offset, access size, 64-bit address.
constexpr uint32_t GAS_BYTES = 12;
constexpr uint32_t GAS_ADDRESS_OFFSET = 4;
constexpr uint32_t SPACE_MEMORY = 0;
constexpr uint32_t SPACE_IO = 1;
constexpr uint64_t IO_PORT_LIMIT = 0x10000;
constexpr uint64_t ADDRESS_LIMIT = uint64_t(1) << 32;

constexpr uint32_t HPET_ADDRESS_OFFSET = 40;     // generic address of the registers
constexpr uint32_t HPET_MINIMUM_TICK_OFFSET = 53;
constexpr uint32_t HPET_TABLE_BYTES = 56;

bool holds(AcpiTable table, uint32_t offset, uint32_t bytes) { return table.length >= offset + bytes; }
}  // namespace

void read_fadt(AcpiTable fadt, MachineTables& tables) {
    if (fadt.bytes == nullptr) return;
    tables.has_fadt = 1;
    tables.fadt_revision = fadt.bytes[ACPI_REVISION_OFFSET];
    uint32_t flags = holds(fadt, FADT_FLAGS, 4) ? read_le32(fadt.bytes + FADT_FLAGS) : 0;

    // The extended block where it is given and lies in I/O space, else the 32-bit one.
    uint64_t port = 0;
    if (holds(fadt, FADT_X_PM_TIMER_BLOCK, GAS_BYTES) && fadt.bytes[FADT_X_PM_TIMER_BLOCK] == SPACE_IO) {
        port = read_le64(fadt.bytes + FADT_X_PM_TIMER_BLOCK + GAS_ADDRESS_OFFSET);
    }
    if (port == 0 && holds(fadt, FADT_PM_TIMER_LENGTH, 1) &&
        fadt.bytes[FADT_PM_TIMER_LENGTH] == PM_TIMER_BLOCK_BYTES) {
        port = read_le32(fadt.bytes + FADT_PM_TIMER_BLOCK);
    }
    if (port != 0 && port + PM_TIMER_BLOCK_BYTES <= IO_PORT_LIMIT) {
        tables.pm_timer_port = uint32_t(port);
        tables.pm_timer_bits = (flags & FADT_TIMER_32_BITS) ? 32 : 24;
    }

    if (tables.fadt_revision >= BOOT_FLAGS_REVISION && holds(fadt, FADT_IAPC_BOOT_ARCH, 2)) {
        tables.has_boot_flags = 1;
        tables.iapc_boot_flags = read_le16(fadt.bytes + FADT_IAPC_BOOT_ARCH) & BOOT_FLAG_BITS;
    }
}

void read_hpet_table(AcpiTable hpet, MachineTables& tables) {
    if (hpet.bytes == nullptr) return;
    if (!holds(hpet, 0, HPET_TABLE_BYTES) || hpet.bytes[HPET_ADDRESS_OFFSET] != SPACE_MEMORY) {
        tables.problems |= ACPI_TABLE_IGNORED;
        ++tables.tables_ignored;
        return;
    }
    uint64_t address = read_le64(hpet.bytes + HPET_ADDRESS_OFFSET + GAS_ADDRESS_OFFSET);
    if (address == 0 || address >= ADDRESS_LIMIT) {
        tables.problems |= address == 0 ? ACPI_TABLE_IGNORED : ACPI_DEVICE_ABOVE_4GIB;
        return;
    }
    tables.has_hpet = 1;
    tables.hpet_address = uint32_t(address);
    tables.hpet_minimum_tick = read_le16(hpet.bytes + HPET_MINIMUM_TICK_OFFSET);
}
