/*
 * Appends tags to the caller's buffer through one bounds-checked routine, put, whose overflow flag
 * stays set, so the tag functions need no checks of their own. multiboot2_begin comes first and
 * reserves the total size, the tag functions follow, and multiboot2_end adds the end tag and fills
 * that size in. The writer only borrows the buffer.
 */
#include "efi/multiboot2_writer.h"

namespace {
constexpr uint32_t TAG_END = 0;
constexpr uint32_t TAG_LOADER_NAME = 2;
constexpr uint32_t TAG_MEMORY_MAP = 6;
constexpr uint32_t TAG_FRAMEBUFFER = 8;
constexpr uint32_t TAG_ACPI_OLD = 14;
constexpr uint32_t TAG_ACPI_NEW = 15;
constexpr uint32_t MAP_ENTRY_BYTES = 24;  // base, length, kind, reserved
constexpr uint32_t MAP_ENTRY_VERSION = 0;
constexpr uint8_t FRAMEBUFFER_RGB = 1;
constexpr uint32_t RSDP_V1_BYTES = 20;

void put(Multiboot2Writer& w, const void* bytes, uint32_t count) {
    // size never passes capacity, so the subtraction cannot wrap, as size + count could. After one
    // refusal smaller pieces are refused too, which keeps holes out of the record.
    if (w.overflowed || count > w.capacity - w.size) {
        w.overflowed = true;
        return;
    }
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; i < count; ++i) w.buffer[w.size + i] = from[i];
    w.size += count;
}

void put32(Multiboot2Writer& w, uint32_t value) {
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    put(w, bytes, 4);
}

void put64(Multiboot2Writer& w, uint64_t value) {
    put32(w, uint32_t(value));
    put32(w, uint32_t(value >> 32));
}

void put8(Multiboot2Writer& w, uint8_t value) {
    put(w, &value, 1);
}

void tag_header(Multiboot2Writer& w, uint32_t type, uint32_t size) {
    put32(w, type);
    put32(w, size);
}

// The overflow test also ends the loop: once put refuses bytes, size stops growing and might never
// reach a multiple of 8.
void pad_to_8(Multiboot2Writer& w) {
    while (!w.overflowed && w.size % 8 != 0) put8(w, 0);
}
}  // namespace

Multiboot2Writer multiboot2_begin(uint8_t* buffer, uint32_t capacity) {
    Multiboot2Writer w{buffer, capacity, 0, false};
    put32(w, 0);  // the total size, set by multiboot2_end
    put32(w, 0);
    return w;
}

void multiboot2_loader_name(Multiboot2Writer& w, const char* name) {
    uint32_t length = 0;
    while (name[length] != 0) ++length;
    // The size counts the header and the closing zero but not the padding: "GRUB" gives 8 + 4 + 1
    // = 13, and the next tag starts 16 bytes on.
    tag_header(w, TAG_LOADER_NAME, 8 + length + 1);
    put(w, name, length + 1);
    pad_to_8(w);
}

void multiboot2_memory_map(Multiboot2Writer& w, const MemoryRegion* regions, int count) {
    // 16 is the tag header plus the two words below. Two entries make 64 bytes; the sum is a
    // multiple of 8 for any count, so no padding follows.
    tag_header(w, TAG_MEMORY_MAP, 16 + MAP_ENTRY_BYTES * uint32_t(count));
    put32(w, MAP_ENTRY_BYTES);
    put32(w, MAP_ENTRY_VERSION);
    for (int i = 0; i < count; ++i) {
        put64(w, regions[i].base);
        put64(w, regions[i].length);
        put32(w, regions[i].kind);
        put32(w, 0);
    }
}

void multiboot2_framebuffer(Multiboot2Writer& w, const Framebuffer& fb) {
    // 8 for the header, 8 for the address, 12 for pitch and extent, 4 single bytes and 6 for the
    // colours make 38, padded to 40.
    tag_header(w, TAG_FRAMEBUFFER, 38);
    put64(w, fb.address);
    put32(w, fb.pitch);
    put32(w, fb.width);
    put32(w, fb.height);
    put8(w, uint8_t(fb.bits_per_pixel));
    put8(w, FRAMEBUFFER_RGB);
    put8(w, 0);  // a 16-bit reserved field
    put8(w, 0);
    uint8_t colours[6] = {fb.red_position, fb.red_bits, fb.green_position, fb.green_bits,
                          fb.blue_position, fb.blue_bits};
    put(w, colours, 6);
    pad_to_8(w);
}

void multiboot2_rsdp(Multiboot2Writer& w, const uint8_t* rsdp, uint32_t bytes) {
    tag_header(w, bytes == RSDP_V1_BYTES ? TAG_ACPI_OLD : TAG_ACPI_NEW, 8 + bytes);
    put(w, rsdp, bytes);
    pad_to_8(w);
}

uint32_t multiboot2_end(Multiboot2Writer& w) {
    tag_header(w, TAG_END, 8);
    if (w.overflowed) return 0;
    // Stored directly because put can only append. The total includes the end tag and the padding
    // between tags.
    for (int i = 0; i < 4; ++i) w.buffer[i] = uint8_t(w.size >> (8 * i));
    return w.size;
}
