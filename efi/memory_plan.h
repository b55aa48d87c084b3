// The EFI loader's view of the firmware's memory map: whether the program
// can go to 16 MiB, and the map as the program's Multiboot2 record gives it.
#pragma once
#include <stdint.h>

#include "hw/boot_record.h"

// One region of the firmware's map: its UEFI memory type and extent.
struct FirmwareRegion {
    uint32_t type;
    uint64_t start;
    uint64_t pages;  // of 4 KiB
};

enum class ProgramPlace {
    FREE,             // all free memory now: it can be reserved at once
    FREE_AFTER_EXIT,  // partly the firmware's boot-time memory, free once it leaves
    TAKEN,            // partly memory the firmware keeps (runtime services, ACPI, ...)
    TOO_LITTLE,       // partly no memory at all: the machine has too little
};

// Where [start, end) stands in the map (regions in any order).
ProgramPlace place_of(const FirmwareRegion* map, int count, uint64_t start, uint64_t end);

// The Multiboot kind of a UEFI memory type, once the firmware has left:
// its boot-time memory and the loader's become available RAM.
uint32_t multiboot_kind(uint32_t uefi_type);

// The map as Multiboot regions, touching regions of one kind merged;
// returns how many were written (at most capacity; the rest are dropped).
int multiboot_regions(const FirmwareRegion* map, int count, MemoryRegion* regions, int capacity);
