// The ACPI reader: the machine's tables into the record of what the machine
// is (hw/machine_tables.h).
//
// The tables come from the firmware and are checked before anything in them
// is used: a table whose checksum fails, or whose length does not fit what
// could be read, is ignored whole; a length or count is used only after it
// has been checked against the bytes read. What was wrong is noted in
// `problems`.
#pragma once
#include <stdint.h>

#include "hw/machine_tables.h"

// Fills `tables` from the machine's ACPI tables. `root_pointer` is a copy
// of the RSDP a loader handed over (`root_pointer_bytes` long, 20 for ACPI
// 1.0, 36 for 2.0); with none (0 bytes) the RSDP is looked for as a BIOS
// leaves it: in the first KiB of the extended BIOS data area, then in
// 0xE0000-0xFFFFF, on 16-byte boundaries. Physical memory is read through
// physical_bytes.
void read_acpi_tables(const uint8_t* root_pointer, uint32_t root_pointer_bytes, MachineTables& tables);

// The start-up's call: the machine's tables into machine_tables.
void read_machine_tables();

// The ISA line's global system interrupt and INTI flags, after the
// overrides (an ISA line with none reaches the input of its own number).
AcpiOverride isa_interrupt_route(const MachineTables& tables, uint32_t isa_irq);
