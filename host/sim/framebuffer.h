// The simulated PC's linear framebuffer (host/sim/framebuffer_memory.cpp),
// which the display presents to when the test's boot record names one.
#pragma once
#include <stdint.h>

namespace sim {
constexpr uint32_t FRAMEBUFFER_CAPACITY = 2560 * 1600 * 4;
extern uint8_t framebuffer_bytes[FRAMEBUFFER_CAPACITY];
}  // namespace sim
