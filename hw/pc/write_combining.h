// Makes a framebuffer write-combining: its pixel writes gather into whole
// bursts instead of one bus cycle each, which a firmware's uncached
// framebuffer otherwise costs.
#pragma once
#include <stdint.h>

// Nonzero once a variable MTRR covers the framebuffer as write-combining.
extern uint32_t framebuffer_write_combining;

// Where the processor has MTRRs with write-combining and one variable
// range is free, covers [address, address + bytes) with it; otherwise
// leaves the memory types as the firmware set them.
void make_write_combining(uint64_t address, uint32_t bytes);
