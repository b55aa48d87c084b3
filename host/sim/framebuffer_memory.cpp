// The simulated PC's framebuffer: an array, whatever address the boot
// record names, large enough for a 2560x1600 screen of 32-bit pixels.
#include "hw/framebuffer_memory.h"

#include "host/sim/framebuffer.h"

namespace sim {
uint8_t framebuffer_bytes[FRAMEBUFFER_CAPACITY];
}  // namespace sim

uint8_t* map_framebuffer(uint64_t, uint32_t bytes) {
    return bytes <= sim::FRAMEBUFFER_CAPACITY ? sim::framebuffer_bytes : nullptr;
}
