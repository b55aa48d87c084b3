// The memory-mapped register primitives. The devices without I/O ports (the
// local and I/O APICs, the HPET, a USB controller) are reached through these
// as the others are through outb and inb; the platform (the real PC or the
// simulated one) supplies them. Addresses are physical and below 4 GiB: the
// program runs with paging off.
#pragma once
#include <stdint.h>

// One aligned 32-bit register read or write, done exactly once and in
// program order (never merged, split or cached by the compiler).
uint32_t mmio_read32(uint32_t address);
void mmio_write32(uint32_t address, uint32_t value);
