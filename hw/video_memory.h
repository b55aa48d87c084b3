// The VGA frame in mode 13h: 64 000 bytes at physical 0xA0000 on the PC,
// an array on the simulated PC.
#pragma once
#include <stdint.h>

constexpr int VIDEO_MEMORY_BYTES = 64000;

extern uint32_t* const video_memory;
