// What the machine is, as its ACPI tables say: the processors' local APICs,
// the I/O APICs and how the ISA lines reach them, whether the 8259 pair and
// the 8042 are there, the ACPI PM timer and the HPET. The ACPI reader
// (hw/acpi.h) fills `machine_tables` once at start-up; the machine layer
// chooses its devices from it, and a debugger can read it. What was wrong
// with the tables is noted in `problems`.
#pragma once
#include <stdint.h>

// Bits of MachineTables::problems.
constexpr uint32_t ACPI_NO_ROOT_POINTER = 1 << 0;     // no valid RSDP: no ACPI, or none found
constexpr uint32_t ACPI_BAD_ROOT_POINTER = 1 << 1;    // an RSDP failed its checksum or revision
constexpr uint32_t ACPI_BAD_ROOT_TABLE = 1 << 2;      // the RSDT or XSDT could not be trusted
constexpr uint32_t ACPI_TABLE_IGNORED = 1 << 3;       // a table failed its checksum or length
constexpr uint32_t ACPI_TABLE_ABOVE_4GIB = 1 << 4;    // a table paging-off cannot reach
constexpr uint32_t ACPI_BAD_MADT_ENTRY = 1 << 5;      // an interrupt controller entry was malformed
constexpr uint32_t ACPI_MADT_FULL = 1 << 6;           // more entries than the record holds
constexpr uint32_t ACPI_DEVICE_ABOVE_4GIB = 1 << 7;   // a local APIC or HPET address out of reach

// MachineTables::madt_flags: the machine also has a dual 8259 set-up.
constexpr uint32_t MADT_PCAT_COMPAT = 1 << 0;

// AcpiProcessor::flags.
constexpr uint32_t PROCESSOR_ENABLED = 1 << 0;         // usable now
constexpr uint32_t PROCESSOR_ONLINE_CAPABLE = 1 << 1;  // disabled, but may be brought up
constexpr uint32_t PROCESSOR_X2APIC = 1 << 8;          // from an x2APIC entry (32-bit ID)

// MachineTables::iapc_boot_flags, as the FADT gives them.
constexpr uint32_t BOOT_LEGACY_DEVICES = 1 << 0;   // ISA devices the OS must find itself
constexpr uint32_t BOOT_8042 = 1 << 1;             // an 8042 keyboard controller is there
constexpr uint32_t BOOT_VGA_NOT_PRESENT = 1 << 2;  // no VGA registers to program
constexpr uint32_t BOOT_CMOS_RTC_NOT_PRESENT = 1 << 5;

// AcpiOverride::flags, the MPS INTI flags: polarity in bits 1-0, trigger in bits 3-2.
constexpr uint32_t INTI_POLARITY_MASK = 0x3;
constexpr uint32_t INTI_ACTIVE_HIGH = 0x1;
constexpr uint32_t INTI_ACTIVE_LOW = 0x3;
constexpr uint32_t INTI_TRIGGER_MASK = 0xC;
constexpr uint32_t INTI_EDGE = 0x4;
constexpr uint32_t INTI_LEVEL = 0xC;

constexpr int ACPI_PROCESSORS_MAX = 64;
constexpr int ACPI_IO_APICS_MAX = 8;
constexpr int ACPI_OVERRIDES_MAX = 16;

struct AcpiProcessor {
    uint32_t apic_id;   // the local APIC (or x2APIC) ID that IPIs address
    uint32_t acpi_uid;  // the processor's ACPI identity
    uint32_t flags;     // PROCESSOR_...
};

struct AcpiIoApic {
    uint32_t id;
    uint32_t address;   // its registers' physical address
    uint32_t gsi_base;  // the first global system interrupt it serves
};

// An ISA line that does not reach the I/O APIC input of its own number.
struct AcpiOverride {
    uint32_t isa_irq;
    uint32_t gsi;
    uint32_t flags;  // INTI_...; 0 is "as the bus says": ISA is edge, active high
};

struct MachineTables {
    uint32_t problems;            // ACPI_... bits
    uint32_t rsdp_address;        // where the RSDP was found; 0 when handed over or absent
    uint32_t acpi_revision;       // the RSDP's: 0 for ACPI 1.0, 2 and up for the XSDT
    uint32_t root_table_address;  // the RSDT or XSDT the tables were listed in
    uint32_t root_is_xsdt;
    uint32_t tables_ignored;      // how many failed their checksum or length

    uint32_t has_madt;
    uint32_t local_apic_address;  // with its override applied
    uint32_t madt_flags;          // MADT_PCAT_COMPAT
    uint32_t processor_count;
    AcpiProcessor processors[ACPI_PROCESSORS_MAX];
    uint32_t io_apic_count;
    AcpiIoApic io_apics[ACPI_IO_APICS_MAX];
    uint32_t override_count;
    AcpiOverride overrides[ACPI_OVERRIDES_MAX];

    uint32_t has_fadt;
    uint32_t fadt_revision;
    uint32_t has_boot_flags;      // the FADT is long and new enough to carry them
    uint32_t iapc_boot_flags;     // BOOT_...
    uint32_t pm_timer_port;       // the ACPI PM timer's I/O port, 0 when there is none
    uint32_t pm_timer_bits;       // 24 or 32: where its count wraps

    uint32_t has_hpet;
    uint32_t hpet_address;        // its registers' physical address
    uint32_t hpet_minimum_tick;   // the firmware's smallest periodic count
};
// One layout in every build, for the tests and a debugger alike.
static_assert(sizeof(MachineTables) == 4 * 10 + 12 * ACPI_PROCESSORS_MAX + 4 + 12 * ACPI_IO_APICS_MAX +
                                           4 + 12 * ACPI_OVERRIDES_MAX + 4 * 9,
              "record layout");

extern MachineTables machine_tables;

