/*
 * Answers two questions from one map of page-counted regions. place_of steps through a byte range
 * from region to region and keeps the worst verdict met on the way. multiboot_regions rewrites the
 * map with byte lengths, passing each type through multiboot_kind and joining neighbours. Neither
 * changes the map or keeps anything between calls.
 */
#include "efi/memory_plan.h"

namespace {
// UEFI memory types, numbered as the firmware's memory map gives them.
constexpr uint32_t LOADER_CODE = 1;
constexpr uint32_t LOADER_DATA = 2;
constexpr uint32_t BOOT_SERVICES_CODE = 3;
constexpr uint32_t BOOT_SERVICES_DATA = 4;
constexpr uint32_t CONVENTIONAL_MEMORY = 7;
constexpr uint32_t UNUSABLE_MEMORY = 8;
constexpr uint32_t ACPI_RECLAIM_MEMORY = 9;
constexpr uint32_t ACPI_MEMORY_NVS = 10;
constexpr uint64_t PAGE_BYTES = 4096;

uint64_t end_of(const FirmwareRegion& region) {
    return region.start + region.pages * PAGE_BYTES;
}

ProgramPlace place_of_type(uint32_t type) {
    if (type == CONVENTIONAL_MEMORY) return ProgramPlace::FREE;
    if (type == BOOT_SERVICES_CODE || type == BOOT_SERVICES_DATA) return ProgramPlace::FREE_AFTER_EXIT;
    return ProgramPlace::TAKEN;
}

// Relies on ProgramPlace being declared from best to worst, FREE as 0 up to TOO_LITTLE as 3;
// reordering the enumerators would change the verdicts.
ProgramPlace worse(ProgramPlace a, ProgramPlace b) {
    return int(a) > int(b) ? a : b;
}
}  // namespace

ProgramPlace place_of(const FirmwareRegion* map, int count, uint64_t start, uint64_t end) {
    ProgramPlace place = ProgramPlace::FREE;
    uint64_t at = start;
    // For 0x1000 to 0x5000, two free pages at 0x1000 and two boot-data pages at 0x3000 move `at`
    // to 0x3000, then 0x5000, giving FREE_AFTER_EXIT. An empty range is FREE without a look at the
    // map.
    while (at < end) {
        // The region holding `at`; the map's regions do not overlap.
        int holding = -1;
        for (int i = 0; i < count; ++i) {
            if (map[i].start <= at && at < end_of(map[i])) holding = i;
        }
        if (holding < 0) return ProgramPlace::TOO_LITTLE;
        place = worse(place, place_of_type(map[holding].type));
        at = end_of(map[holding]);
    }
    return place;
}

uint32_t multiboot_kind(uint32_t uefi_type) {
    switch (uefi_type) {
    case LOADER_CODE:
    case LOADER_DATA:
    case BOOT_SERVICES_CODE:
    case BOOT_SERVICES_DATA:
    case CONVENTIONAL_MEMORY:
        return MEMORY_AVAILABLE;
    case ACPI_RECLAIM_MEMORY:
        return MEMORY_ACPI_RECLAIMABLE;
    case ACPI_MEMORY_NVS:
        return MEMORY_ACPI_NVS;
    case UNUSABLE_MEMORY:
        return MEMORY_DEFECTIVE;
    default:
        return MEMORY_RESERVED;
    }
}

int multiboot_regions(const FirmwareRegion* map, int count, MemoryRegion* regions, int capacity) {
    int written = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t kind = multiboot_kind(map[i].type);
        uint64_t length = map[i].pages * PAGE_BYTES;
        if (written > 0) {
            MemoryRegion& last = regions[written - 1];
            // Only the region written last is compared, so regions merge only when they follow
            // each other in the map. This comes before the capacity test, so a full array can
            // still have its last entry extended.
            if (last.kind == kind && last.base + last.length == map[i].start) {
                last.length += length;
                continue;
            }
        }
        if (written == capacity) break;
        regions[written++] = MemoryRegion{map[i].start, length, kind, 0};
    }
    return written;
}
