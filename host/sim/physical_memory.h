// The simulated PC's physical memory outside video memory: a few regions a
// test places (firmware tables, the BIOS data area), served to the core
// through physical_bytes. Nothing is there after power_on.
#pragma once
#include <stdint.h>

namespace sim {

constexpr int PHYSICAL_REGIONS_MAX = 16;

// Puts `length` bytes, copied from `bytes`, at physical `address`.
// Regions do not overlap; a read must lie inside one of them.
void place_physical_bytes(uint64_t address, const uint8_t* bytes, uint32_t length);
void clear_physical_memory();

}  // namespace sim
