// The I/O APICs: where the devices' interrupt lines reach the local APICs
// on a PC without the 8259 pair. Each input has a redirection entry that
// names a vector and a destination processor.
#pragma once
#include <stdint.h>

#include "hw/acpi.h"

// Masks every input of every I/O APIC the tables list (the firmware may
// have left some open).
void io_apic_mask_all(const MachineTables& tables);

// Sends the ISA line `isa_irq` (after the MADT's overrides, with their
// polarity and trigger; ISA's own are edge and active high) as `vector` to
// the processor of APIC ID `apic_id`. False when no I/O APIC serves it.
bool io_apic_route_isa(const MachineTables& tables, uint32_t isa_irq, uint8_t vector, uint32_t apic_id);
