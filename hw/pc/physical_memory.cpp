// Physical memory on the real machine: paging is off, so an address below
// 4 GiB is the pointer itself. Address 0 holds the real-mode interrupt
// table, never a firmware table, and stands for "none".
#include "hw/physical_memory.h"

namespace {
constexpr uint64_t ADDRESS_LIMIT = uint64_t(1) << 32;
}  // namespace

const uint8_t* physical_bytes(uint64_t address, uint32_t length) {
    if (address == 0 || address + length > ADDRESS_LIMIT) return nullptr;
    return reinterpret_cast<const uint8_t*>(uintptr_t(address));
}
