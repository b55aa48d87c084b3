// The entry's call: what the loader passed, into boot_record.
#include "hw/boot_record.h"

namespace {
constexpr uint64_t ADDRESS_LIMIT = uint64_t(1) << 32;  // 32-bit addresses, paging off

// Physical memory is the program's own address space. Address 0 is the real
// mode interrupt table, never a loader's record; it stands for "none".
const uint8_t* physical_memory(uint64_t address, uint32_t length) {
    if (address == 0 || address + length > ADDRESS_LIMIT) return nullptr;
    return reinterpret_cast<const uint8_t*>(uintptr_t(address));
}
}  // namespace

extern "C" void record_boot_handover(uint32_t magic, uint32_t info_address) {
    read_handover(magic, info_address, physical_memory, boot_record);
}
