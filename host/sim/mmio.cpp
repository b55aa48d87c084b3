// The simulated PC's memory-mapped registers: mmio_read32 and mmio_write32
// land here and go to the model that claims the address, as outb and inb do
// in host/sim/bus.cpp. An address no model claims reads as all ones, as an
// empty slot of the PC's bus does, and takes writes without effect.
#include "hw/mmio.h"

namespace {
constexpr uint32_t UNCLAIMED_REGISTER_VALUE = 0xFFFFFFFF;
}  // namespace

uint32_t mmio_read32(uint32_t) { return UNCLAIMED_REGISTER_VALUE; }

void mmio_write32(uint32_t, uint32_t) {}
