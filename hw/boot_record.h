// What the machine is, as the loader that started the program told it:
// one plain record, filled once at the entry from the Multiboot or
// Multiboot2 information the loader passed (magic in EAX, the information's
// address in EBX), and read by the machine layer when it chooses its
// devices. Every loader reaches the program this way: the demo's own BIOS
// and EFI loaders, GRUB, QEMU's -kernel, syslinux, iPXE.
//
// The information comes from outside the program, so every length and
// count in it is checked against what surrounds it before it is used; what
// does not fit is left out and noted in `problems`.
#pragma once
#include <stdint.h>

// EAX at the entry, put there by the loader.
constexpr uint32_t MULTIBOOT_LOADER_MAGIC = 0x2BADB002;   // EBX: Multiboot information
constexpr uint32_t MULTIBOOT2_LOADER_MAGIC = 0x36D76289;  // EBX: Multiboot2 information

enum class Handover : uint32_t {
    NONE = 0,        // no loader record (host builds, or an unknown magic)
    MULTIBOOT = 1,
    MULTIBOOT2 = 2,
};

// Region kinds, numbered as the BIOS's E820 map and both Multiboot forms number them.
constexpr uint32_t MEMORY_AVAILABLE = 1;
constexpr uint32_t MEMORY_RESERVED = 2;
constexpr uint32_t MEMORY_ACPI_RECLAIMABLE = 3;
constexpr uint32_t MEMORY_ACPI_NVS = 4;
constexpr uint32_t MEMORY_DEFECTIVE = 5;

struct MemoryRegion {
    uint64_t base;
    uint64_t length;
    uint32_t kind;  // MEMORY_...; other values as the loader gave them
    uint32_t unused;
};

// A linear framebuffer of direct colour that the display can present to:
// each pixel bits_per_pixel / 8 bytes, little-endian, each channel
// `..._bits` wide at bit `..._position`.
struct Framebuffer {
    uint64_t address;  // physical
    uint32_t pitch;    // bytes from one row to the next
    uint32_t width;
    uint32_t height;
    uint32_t bits_per_pixel;  // 16, 24 or 32
    uint8_t red_position, red_bits;
    uint8_t green_position, green_bits;
    uint8_t blue_position, blue_bits;
    uint8_t unused[2];
};

// Bits of BootRecord::problems: what was wrong with the loader's record.
constexpr uint32_t HANDOVER_UNKNOWN_MAGIC = 1 << 0;        // EAX held neither magic
constexpr uint32_t HANDOVER_UNREADABLE = 1 << 1;           // no record at that address, or its size is absurd
constexpr uint32_t HANDOVER_BAD_MEMORY_MAP = 1 << 2;       // an entry ran past the map, or was too short
constexpr uint32_t HANDOVER_BAD_TAG = 1 << 3;              // a tag too short for its fields or past the end
constexpr uint32_t HANDOVER_NO_END_TAG = 1 << 4;           // Multiboot2 tags ran out without the end tag
constexpr uint32_t HANDOVER_MEMORY_MAP_FULL = 1 << 5;      // more regions than the record has room for
constexpr uint32_t HANDOVER_FRAMEBUFFER_UNUSABLE = 1 << 6;  // a direct-colour framebuffer out of reach or malformed

constexpr int BOOT_MEMORY_REGIONS = 64;
constexpr uint32_t RSDP_BYTES_MAX = 36;  // the ACPI 2.0 root pointer; ACPI 1.0's is 20
constexpr uint32_t NO_BOOT_DRIVE = 0xFFFFFFFF;

struct BootRecord {
    Handover handover;
    uint32_t problems;  // HANDOVER_... bits

    // The loader's memory map, in its order (not sorted or merged).
    uint32_t memory_region_count;
    uint32_t unused;
    MemoryRegion memory_regions[BOOT_MEMORY_REGIONS];
    // The summary both Multiboot forms may give: KiB from 0 and from 1 MiB.
    uint32_t has_memory_summary;
    uint32_t lower_memory_kib;
    uint32_t upper_memory_kib;

    uint32_t has_framebuffer;
    Framebuffer framebuffer;

    // A copy of the ACPI root system description pointer (Multiboot2 gives
    // the structure itself, not its address); 0 bytes when the loader gave
    // none, and then the ACPI tables are to be found by the BIOS's rules.
    uint32_t rsdp_bytes;
    uint8_t rsdp[RSDP_BYTES_MAX];

    uint32_t boot_drive;  // the BIOS drive number, or NO_BOOT_DRIVE
    uint32_t unused_end;
};
// One layout in every build (i386 aligns 64-bit fields to 4 bytes, x86-64
// to 8), so that the tests and a debugger read it alike.
static_assert(sizeof(MemoryRegion) == 24 && sizeof(Framebuffer) == 32, "record layout");
static_assert(sizeof(BootRecord) == 1648, "record layout");

// The machine this program runs on, for the debugger and the machine
// layer; all zero (Handover::NONE) until the entry has read the loader's record.
extern BootRecord boot_record;

// Gives a pointer to `length` readable bytes of physical memory at
// `address`, or null when they are not all there. The PC gives its memory
// as it is; tests give small fixtures.
using PhysicalView = const uint8_t* (*)(uint64_t address, uint32_t length);

// Fills `record` from what a loader passed (EAX, EBX) and says nothing
// else: every problem found is in record.problems.
void read_handover(uint32_t magic, uint32_t info_address, PhysicalView view, BootRecord& record);
