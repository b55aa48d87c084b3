// The processors as a BIOS's MultiProcessor table lists them, for a PC
// whose firmware has no ACPI tables: the floating pointer ("_MP_") in the
// first KiB of the extended BIOS data area, in the last KiB of base memory
// or in the BIOS's read-only area, and the configuration table ("PCMP") it
// names, with its processor entries. Every checksum, length and count is
// checked before it is used; a structure that fails is taken for absent.
#pragma once
#include <stdint.h>

#include "hw/acpi.h"

struct MpTable {
    uint32_t found;               // a valid table (or one of the default configurations)
    uint32_t default_configuration;  // the floating pointer's feature byte 1, 0 with a table
    uint32_t local_apic_address;
    uint32_t processor_count;
    AcpiProcessor processors[ACPI_PROCESSORS_MAX];  // APIC IDs; flags PROCESSOR_ENABLED or 0
};

// The machine's table, for the processors' start and a debugger.
extern MpTable mp_table;

// Fills `table` from physical memory (physical_bytes).
void read_mp_table(MpTable& table);
