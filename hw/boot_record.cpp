#include "hw/boot_record.h"

BootRecord boot_record;

namespace {
// Multiboot information: the flags word says which fields are filled.
constexpr uint32_t MB_MEMORY_SUMMARY = 1 << 0;  // mem_lower, mem_upper
constexpr uint32_t MB_BOOT_DEVICE = 1 << 1;     // boot_device: drive in the top byte
constexpr uint32_t MB_MEMORY_MAP = 1 << 6;      // mmap_length, mmap_addr
constexpr uint32_t MB_FRAMEBUFFER = 1 << 12;    // framebuffer_* and colour layout
// Byte offsets of its fields, and how much of the record each flag needs.
constexpr uint32_t MB_FLAGS = 0;
constexpr uint32_t MB_MEM_LOWER = 4;
constexpr uint32_t MB_MEM_UPPER = 8;
constexpr uint32_t MB_BOOT_DEVICE_FIELD = 12;
constexpr uint32_t MB_MMAP_LENGTH = 44;
constexpr uint32_t MB_MMAP_ADDR = 48;
constexpr uint32_t MB_FRAMEBUFFER_FIELDS = 88;  // address, pitch, width, height, bpp, type, colours
constexpr uint32_t MB_BYTES_FOR_SUMMARY = 12;
constexpr uint32_t MB_BYTES_FOR_BOOT_DEVICE = 16;
constexpr uint32_t MB_BYTES_FOR_MEMORY_MAP = 52;
constexpr uint32_t MB_BYTES_FOR_FRAMEBUFFER = 116;
// A Multiboot map entry: its size (not counting the size word itself),
// then base, length and kind; the size lets a loader add fields.
constexpr uint32_t MB_MAP_ENTRY_MIN = 20;
constexpr uint32_t MAP_BYTES_MAX = 1 << 20;  // far beyond any real map

// Multiboot2 information: total size, a reserved word, then tags, each
// 8-byte aligned, each type and size (header included), ending in type 0.
constexpr uint32_t MB2_HEADER_BYTES = 8;
constexpr uint32_t MB2_TAG_HEADER = 8;
constexpr uint32_t MB2_BYTES_MAX = 1 << 20;
constexpr uint32_t TAG_END = 0;
constexpr uint32_t TAG_MEMORY_SUMMARY = 4;  // mem_lower, mem_upper
constexpr uint32_t TAG_BOOT_DEVICE = 5;     // biosdev, partition, sub-partition
constexpr uint32_t TAG_MEMORY_MAP = 6;      // entry size, entry version, entries
constexpr uint32_t TAG_FRAMEBUFFER = 8;
constexpr uint32_t TAG_ACPI_OLD = 14;       // a copy of the ACPI 1.0 root pointer
constexpr uint32_t TAG_ACPI_NEW = 15;       // a copy of the ACPI 2.0 root pointer
constexpr uint32_t TAG_MEMORY_SUMMARY_BYTES = 16;
constexpr uint32_t TAG_BOOT_DEVICE_BYTES = 20;
constexpr uint32_t TAG_MEMORY_MAP_HEADER = 16;
constexpr uint32_t MB2_MAP_ENTRY_MIN = 24;  // base, length, kind, reserved
constexpr uint32_t TAG_FRAMEBUFFER_FIELDS = 8;   // where the fields Multiboot shares start
constexpr uint32_t TAG_FRAMEBUFFER_BYTES = 38;   // through the RGB colour layout
constexpr uint32_t RSDP_V1_BYTES = 20;

// The framebuffer's shared layout (offsets from its address field).
constexpr uint32_t FB_PITCH = 8;
constexpr uint32_t FB_WIDTH = 12;
constexpr uint32_t FB_HEIGHT = 16;
constexpr uint32_t FB_BPP = 20;
constexpr uint32_t FB_TYPE = 21;
constexpr uint32_t FB_TYPE_RGB = 1;  // direct colour; 0 is indexed, 2 EGA text
constexpr uint32_t MB_FB_COLOURS = 22;   // Multiboot: right after the type
constexpr uint32_t MB2_FB_COLOURS = 24;  // Multiboot2: after a 16-bit reserved field

constexpr uint64_t ADDRESS_LIMIT = uint64_t(1) << 32;  // the program addresses 4 GiB, paging off
constexpr uint32_t SCREEN_WIDTH = 320;
constexpr uint32_t SCREEN_HEIGHT = 200;

uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t u64(const uint8_t* p) {
    return uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32;
}

void add_region(BootRecord& record, uint64_t base, uint64_t length, uint32_t kind) {
    if (record.memory_region_count == BOOT_MEMORY_REGIONS) {
        record.problems |= HANDOVER_MEMORY_MAP_FULL;
        return;
    }
    MemoryRegion& region = record.memory_regions[record.memory_region_count++];
    region.base = base;
    region.length = length;
    region.kind = kind;
    region.unused = 0;
}

// A channel of direct colour the display can widen a DAC level into.
bool channel_fits(uint32_t position, uint32_t bits, uint32_t bits_per_pixel) {
    return bits >= 1 && bits <= 8 && position + bits <= bits_per_pixel;
}

// The fields both Multiboot forms share, from the address field on;
// `colours` points at the six bytes of the RGB layout.
void read_framebuffer(BootRecord& record, const uint8_t* fields, const uint8_t* colours) {
    Framebuffer fb{};
    fb.address = u64(fields);
    fb.pitch = u32(fields + FB_PITCH);
    fb.width = u32(fields + FB_WIDTH);
    fb.height = u32(fields + FB_HEIGHT);
    fb.bits_per_pixel = fields[FB_BPP];
    fb.red_position = colours[0];
    fb.red_bits = colours[1];
    fb.green_position = colours[2];
    fb.green_bits = colours[3];
    fb.blue_position = colours[4];
    fb.blue_bits = colours[5];
    // An indexed or text-mode framebuffer is no fault, just not one to present to.
    if (fields[FB_TYPE] != FB_TYPE_RGB) return;
    uint32_t bytes_per_pixel = fb.bits_per_pixel / 8;
    bool usable = (fb.bits_per_pixel == 16 || fb.bits_per_pixel == 24 || fb.bits_per_pixel == 32) &&
                  fb.width >= SCREEN_WIDTH && fb.height >= SCREEN_HEIGHT &&
                  fb.width <= 1u << 16 && fb.height <= 1u << 16 &&
                  uint64_t(fb.pitch) >= uint64_t(fb.width) * bytes_per_pixel &&
                  fb.address != 0 && fb.address + uint64_t(fb.pitch) * fb.height <= ADDRESS_LIMIT &&
                  channel_fits(fb.red_position, fb.red_bits, fb.bits_per_pixel) &&
                  channel_fits(fb.green_position, fb.green_bits, fb.bits_per_pixel) &&
                  channel_fits(fb.blue_position, fb.blue_bits, fb.bits_per_pixel);
    if (!usable) {
        record.problems |= HANDOVER_FRAMEBUFFER_UNUSABLE;
        return;
    }
    record.framebuffer = fb;
    record.has_framebuffer = 1;
}

void read_multiboot(uint32_t address, PhysicalView view, BootRecord& record) {
    const uint8_t* info = view(address, 4);
    if (info == nullptr) {
        record.problems |= HANDOVER_UNREADABLE;
        return;
    }
    uint32_t flags = u32(info + MB_FLAGS);
    uint32_t needed = 4;
    if (flags & MB_MEMORY_SUMMARY) needed = MB_BYTES_FOR_SUMMARY;
    if (flags & MB_BOOT_DEVICE) needed = MB_BYTES_FOR_BOOT_DEVICE;
    if (flags & MB_MEMORY_MAP) needed = MB_BYTES_FOR_MEMORY_MAP;
    if (flags & MB_FRAMEBUFFER) needed = MB_BYTES_FOR_FRAMEBUFFER;
    info = view(address, needed);
    if (info == nullptr) {
        record.problems |= HANDOVER_UNREADABLE;
        return;
    }
    if (flags & MB_MEMORY_SUMMARY) {
        record.has_memory_summary = 1;
        record.lower_memory_kib = u32(info + MB_MEM_LOWER);
        record.upper_memory_kib = u32(info + MB_MEM_UPPER);
    }
    if (flags & MB_BOOT_DEVICE) {
        record.boot_drive = u32(info + MB_BOOT_DEVICE_FIELD) >> 24;
    }
    if (flags & MB_MEMORY_MAP) {
        uint32_t length = u32(info + MB_MMAP_LENGTH);
        const uint8_t* map = length <= MAP_BYTES_MAX ? view(u32(info + MB_MMAP_ADDR), length) : nullptr;
        if (map == nullptr) {
            record.problems |= HANDOVER_BAD_MEMORY_MAP;
        } else {
            uint32_t at = 0;
            while (at < length) {
                uint32_t size = length - at >= 4 ? u32(map + at) : 0;
                if (size < MB_MAP_ENTRY_MIN || size > length - at - 4) {
                    record.problems |= HANDOVER_BAD_MEMORY_MAP;
                    break;
                }
                const uint8_t* entry = map + at + 4;
                add_region(record, u64(entry), u64(entry + 8), u32(entry + 16));
                at += 4 + size;
            }
        }
    }
    if (flags & MB_FRAMEBUFFER) {
        read_framebuffer(record, info + MB_FRAMEBUFFER_FIELDS, info + MB_FRAMEBUFFER_FIELDS + MB_FB_COLOURS);
    }
}

void read_multiboot2_map(const uint8_t* tag, uint32_t size, BootRecord& record) {
    uint32_t entry_size = size >= TAG_MEMORY_MAP_HEADER ? u32(tag + 8) : 0;
    if (entry_size < MB2_MAP_ENTRY_MIN || (size - TAG_MEMORY_MAP_HEADER) % entry_size != 0) {
        record.problems |= HANDOVER_BAD_MEMORY_MAP;
        return;
    }
    for (uint32_t at = TAG_MEMORY_MAP_HEADER; at < size; at += entry_size) {
        add_region(record, u64(tag + at), u64(tag + at + 8), u32(tag + at + 16));
    }
}

void read_multiboot2_tag(uint32_t type, const uint8_t* tag, uint32_t size, BootRecord& record) {
    switch (type) {
    case TAG_MEMORY_SUMMARY:
        if (size < TAG_MEMORY_SUMMARY_BYTES) break;
        record.has_memory_summary = 1;
        record.lower_memory_kib = u32(tag + 8);
        record.upper_memory_kib = u32(tag + 12);
        return;
    case TAG_BOOT_DEVICE:
        if (size < TAG_BOOT_DEVICE_BYTES) break;
        record.boot_drive = u32(tag + 8);
        return;
    case TAG_MEMORY_MAP:
        read_multiboot2_map(tag, size, record);
        return;
    case TAG_FRAMEBUFFER:
        if (size < TAG_FRAMEBUFFER_BYTES) break;
        read_framebuffer(record, tag + TAG_FRAMEBUFFER_FIELDS, tag + TAG_FRAMEBUFFER_FIELDS + MB2_FB_COLOURS);
        return;
    case TAG_ACPI_OLD:
    case TAG_ACPI_NEW: {
        uint32_t bytes = type == TAG_ACPI_NEW ? RSDP_BYTES_MAX : RSDP_V1_BYTES;
        if (size < MB2_TAG_HEADER + bytes) break;
        // The 2.0 pointer, which names the 64-bit table, wins over the 1.0 one.
        if (record.rsdp_bytes == RSDP_BYTES_MAX && type == TAG_ACPI_OLD) return;
        for (uint32_t i = 0; i < bytes; ++i) record.rsdp[i] = tag[MB2_TAG_HEADER + i];
        for (uint32_t i = bytes; i < RSDP_BYTES_MAX; ++i) record.rsdp[i] = 0;
        record.rsdp_bytes = bytes;
        return;
    }
    default:
        return;  // a tag this program has no use for
    }
    record.problems |= HANDOVER_BAD_TAG;
}

void read_multiboot2(uint32_t address, PhysicalView view, BootRecord& record) {
    const uint8_t* header = view(address, MB2_HEADER_BYTES);
    uint32_t total = header != nullptr ? u32(header) : 0;
    const uint8_t* info = total >= MB2_HEADER_BYTES && total <= MB2_BYTES_MAX ? view(address, total) : nullptr;
    if (info == nullptr) {
        record.problems |= HANDOVER_UNREADABLE;
        return;
    }
    uint32_t at = MB2_HEADER_BYTES;
    while (total - at >= MB2_TAG_HEADER) {
        uint32_t type = u32(info + at);
        uint32_t size = u32(info + at + 4);
        if (size < MB2_TAG_HEADER || size > total - at) {
            record.problems |= HANDOVER_BAD_TAG;
            return;
        }
        if (type == TAG_END) return;
        read_multiboot2_tag(type, info + at, size, record);
        uint32_t padded = (size + 7) & ~7u;
        if (padded > total - at) break;
        at += padded;
    }
    record.problems |= HANDOVER_NO_END_TAG;
}
}  // namespace

void read_handover(uint32_t magic, uint32_t info_address, PhysicalView view, BootRecord& record) {
    record = BootRecord{};
    record.boot_drive = NO_BOOT_DRIVE;
    if (magic == MULTIBOOT_LOADER_MAGIC) {
        record.handover = Handover::MULTIBOOT;
        read_multiboot(info_address, view, record);
    } else if (magic == MULTIBOOT2_LOADER_MAGIC) {
        record.handover = Handover::MULTIBOOT2;
        read_multiboot2(info_address, view, record);
    } else {
        record.problems |= HANDOVER_UNKNOWN_MAGIC;
    }
}
