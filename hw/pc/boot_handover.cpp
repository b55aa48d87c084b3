// The entry's calls: what the loader passed, into boot_record; then where
// the programme's stack goes.
#include "hw/boot_record.h"
#include "hw/physical_memory.h"

namespace {
// The programme's stack grows down from here, in conventional memory below
// the extended BIOS data area, as the BIOS loader has always set it: the
// program's memory from 16 MiB up stays the programme's own.
constexpr uint32_t STACK_TOP = 0x90000;
}  // namespace

extern "C" void record_boot_handover(uint32_t magic, uint32_t info_address) {
    read_handover(magic, info_address, physical_bytes, boot_record);
}

// Lower where the loader's record says conventional memory ends sooner
// (the region of the map from address 0, or the summary's lower memory).
extern "C" uint32_t program_stack_top() {
    uint64_t top = STACK_TOP;
    for (uint32_t i = 0; i < boot_record.memory_region_count; ++i) {
        const MemoryRegion& region = boot_record.memory_regions[i];
        if (region.base == 0 && region.kind == MEMORY_AVAILABLE && region.length < top) top = region.length;
    }
    if (boot_record.has_memory_summary && uint64_t(boot_record.lower_memory_kib) * 1024 < top) {
        top = uint64_t(boot_record.lower_memory_kib) * 1024;
    }
    return uint32_t(top) & ~15u;
}
