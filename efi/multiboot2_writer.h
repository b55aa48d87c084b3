// Writes the Multiboot2 record the EFI loader hands the program, the form
// GRUB gives it on a UEFI machine: tags of 8-byte aligned size, ending in
// the end tag, the whole prefixed by its size.
#pragma once
#include <stdint.h>

#include "hw/boot_record.h"

struct Multiboot2Writer {
    uint8_t* buffer;
    uint32_t capacity;
    uint32_t size;
    bool overflowed;  // something did not fit: the record must not be used
};

Multiboot2Writer multiboot2_begin(uint8_t* buffer, uint32_t capacity);
void multiboot2_loader_name(Multiboot2Writer& writer, const char* name);
void multiboot2_memory_map(Multiboot2Writer& writer, const MemoryRegion* regions, int count);
void multiboot2_framebuffer(Multiboot2Writer& writer, const Framebuffer& framebuffer);
// A copy of the ACPI root pointer: 20 bytes (ACPI 1.0) or 36 (2.0 and later).
void multiboot2_rsdp(Multiboot2Writer& writer, const uint8_t* rsdp, uint32_t bytes);
// Closes the record; its size, or 0 if it overflowed.
uint32_t multiboot2_end(Multiboot2Writer& writer);
