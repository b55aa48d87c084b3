// Memory-mapped registers on the real machine: with paging off a physical
// address is the pointer itself. The volatile access is one load or store of
// the whole register, as the devices require.
#include "hw/mmio.h"

uint32_t mmio_read32(uint32_t address) {
    return *reinterpret_cast<volatile uint32_t*>(uintptr_t(address));
}

void mmio_write32(uint32_t address, uint32_t value) {
    *reinterpret_cast<volatile uint32_t*>(uintptr_t(address)) = value;
}
