// The framebuffer on the real machine: physical memory, paging off, so
// its address is the pointer; made write-combining where a variable MTRR
// is free (hw/pc/write_combining.cpp).
#include "hw/framebuffer_memory.h"

#include "hw/pc/write_combining.h"

namespace {
constexpr uint64_t ADDRESS_LIMIT = uint64_t(1) << 32;
}  // namespace

uint8_t* map_framebuffer(uint64_t address, uint32_t bytes) {
    if (address == 0 || address + bytes > ADDRESS_LIMIT) return nullptr;
    make_write_combining(address, bytes);
    return reinterpret_cast<uint8_t*>(uintptr_t(address));
}
