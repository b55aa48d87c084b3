// Reading the firmware's structures in physical memory (the ACPI tables,
// the BIOS data area). The platform supplies it: the PC, with paging off,
// gives the memory itself; the simulated PC serves what a test placed there.
#pragma once
#include <stdint.h>

// A pointer to `length` readable bytes at physical `address`, or null when
// they are not all there (past 4 GiB, address 0, nothing placed). Only those
// `length` bytes may be read through it.
const uint8_t* physical_bytes(uint64_t address, uint32_t length);
