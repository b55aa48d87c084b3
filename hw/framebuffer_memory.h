// A linear framebuffer's memory, as the platform reaches it: the PC's own
// physical memory (made write-combining where the processor allows, since
// every frame writes all of the picture's pixels), an array on the
// simulated PC.
#pragma once
#include <stdint.h>

// The `bytes` bytes of framebuffer memory at physical `address`, for
// writing only; null where the platform cannot reach them.
uint8_t* map_framebuffer(uint64_t address, uint32_t bytes);
