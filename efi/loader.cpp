// The EFI loader, \EFI\BOOT\BOOTX64.EFI: starts the SSE2 program on a PC
// with UEFI firmware and no BIOS. Every x86-64 processor has SSE2, so the
// x87 program is not carried.
//
// In order, each step ending in a message on the firmware's console and a
// wait for a key when it fails, after which the firmware goes on to its
// next boot option (never a hang, never a reset):
//   1. check the program carried inside this file against its CRC-32;
//   2. find RAM for it at 16 MiB in the firmware's memory map;
//   3. choose the graphics mode that shows 320x200 best (efi/mode_choice.h);
//   4. take the ACPI root pointer from the firmware's configuration table;
//   5. write the program's Multiboot2 record (memory map, framebuffer,
//      ACPI), leave the firmware's boot services, and run the code of
//      efi/leave_long_mode.S, which goes down to 32-bit protected mode,
//      copies the program to 16 MiB and enters it.
#include "efi/crc32.h"
#include "efi/memory_plan.h"
#include "efi/mode_choice.h"
#include "efi/multiboot2_writer.h"
#include "efi/uefi.h"

// The SSE2 program as tools/mkimage.py wrote it for this loader
// (efi/program.S): a header, then the flat bytes to copy to 16 MiB.
extern "C" const uint8_t program_blob[];
extern "C" const uint8_t program_blob_end[];
// The code of efi/leave_long_mode.S, copied into the hand-over page.
extern "C" const uint8_t handover_code_start[];
extern "C" const uint8_t handover_32[];
extern "C" const uint8_t handover_code_end[];

namespace {

using namespace uefi;

struct ProgramHeader {
    char magic[8];        // "DEMOPROG"
    uint32_t bytes;       // the flat program that follows, a whole number of 32-bit words
    uint32_t memory_end;  // RAM must be there from 16 MiB up to here
    uint32_t memory_mib;  // the RAM size to tell the user about
    uint32_t crc;         // CRC-32 of the flat bytes
};

constexpr uint64_t PROGRAM_BASE = 0x1000000;
// The program keeps its stack in conventional memory below 0x90000
// (hw/pc/boot_handover.cpp): this much of it must be free once the firmware has left.
constexpr uint64_t STACK_BOTTOM = 0x80000;
constexpr uint64_t STACK_TOP = 0x90000;
constexpr uint64_t BELOW_16_MIB = PROGRAM_BASE - 1;
constexpr uint64_t BELOW_4_GIB = 0xFFFFFFFF;
constexpr int MAP_BYTES = 64 * 1024;  // the firmware's map, up to about 1300 entries
constexpr int MAP_ENTRIES = MAP_BYTES / sizeof(MemoryDescriptor);
constexpr int EXIT_ATTEMPTS = 4;      // the map may change once or twice between reading it and leaving
constexpr uint32_t INFO_BYTES = 16 * 1024;
constexpr uint32_t RSDP_V1_BYTES = 20;
constexpr uint32_t RSDP_V2_BYTES = 36;
constexpr int RSDP_REVISION = 15;     // byte offsets in the ACPI root pointer
constexpr int MAX_MODES = 256;

// One page below 16 MiB: the parameters efi/leave_long_mode.S reads (at
// the offsets it names), its stack and its code, then the Multiboot2 record.
struct HandoverPage {
    uint64_t gdt[4];
    uint16_t gdt_limit;
    uint64_t gdt_base __attribute__((packed));
    uint8_t unused_1[6];
    uint32_t source;
    uint32_t dwords;
    uint32_t info;
    uint32_t stack_top;
    uint32_t entry_32;
    uint8_t stack[1024 - 68];
    uint8_t code[1024];
    uint8_t info_record[INFO_BYTES];
};
static_assert(__builtin_offsetof(HandoverPage, gdt_limit) == 32 && __builtin_offsetof(HandoverPage, source) == 48 &&
                  __builtin_offsetof(HandoverPage, entry_32) == 64,
              "the offsets efi/leave_long_mode.S reads");
constexpr uint64_t FLAT_CODE = 0x00CF9A000000FFFF;  // base 0, 4 GiB, 32-bit, execute/read
constexpr uint64_t FLAT_DATA = 0x00CF92000000FFFF;  // base 0, 4 GiB, read/write

SystemTable* firmware;
alignas(8) uint8_t map_buffer[MAP_BYTES];
FirmwareRegion regions[MAP_ENTRIES];
MemoryRegion multiboot_map[BOOT_MEMORY_REGIONS];
ModeCandidate modes[MAX_MODES];

void say(const char16_t* text) {
    firmware->con_out->output_string(firmware->con_out, text);
}

void say_number(uint32_t value) {
    char16_t digits[12];
    int at = 11;
    digits[at] = 0;
    do {
        digits[--at] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    say(digits + at);
}

// The end of every failure: the message stays until a key is pressed, then
// the firmware takes over again.
Status wait_for_key() {
    say(u"\r\nPress a key to return to the firmware.\r\n");
    firmware->con_in->reset(firmware->con_in, false);
    uint64_t index = 0;
    firmware->boot_services->wait_for_event(1, &firmware->con_in->wait_for_key, &index);
    InputKey key;
    firmware->con_in->read_key_stroke(firmware->con_in, &key);
    return LOAD_ERROR;
}

Status fail(const char16_t* message) {
    say(u"\r\n");
    say(message);
    return wait_for_key();
}

Status fail_needing_memory(const char16_t* message, const ProgramHeader& program) {
    say(u"\r\n");
    say(message);
    say_number(program.memory_mib);
    say(u" MiB of RAM.");
    return wait_for_key();
}

// Reads the firmware's memory map into `regions`; its number of entries,
// or -1 if it does not fit.
int read_memory_map(uint64_t* map_key) {
    uint64_t size = MAP_BYTES, descriptor_size = 0;
    uint32_t version = 0;
    Status status = firmware->boot_services->get_memory_map(
        &size, reinterpret_cast<MemoryDescriptor*>(map_buffer), map_key, &descriptor_size, &version);
    if (status != SUCCESS || descriptor_size < sizeof(MemoryDescriptor)) return -1;
    int count = 0;
    for (uint64_t at = 0; at + descriptor_size <= size && count < MAP_ENTRIES; at += descriptor_size) {
        const MemoryDescriptor* d = reinterpret_cast<const MemoryDescriptor*>(map_buffer + at);
        regions[count++] = FirmwareRegion{d->type, d->physical_start, d->number_of_pages};
    }
    return count;
}

uint8_t lowest_bit(uint32_t mask) {
    uint8_t bit = 0;
    while (bit < 32 && !(mask >> bit & 1)) ++bit;
    return bit;
}

uint8_t bit_count(uint32_t mask) {
    uint8_t count = 0;
    for (; mask != 0; mask &= mask - 1) ++count;
    return count;
}

// A channel mask the display can use: one run of 1 to 8 bits.
bool plain_mask(uint32_t mask) {
    uint32_t run = mask >> lowest_bit(mask);
    return mask != 0 && (run & (run + 1)) == 0 && bit_count(mask) <= 8;
}

bool has_framebuffer(const GraphicsModeInformation& info) {
    if (info.pixel_format == PIXEL_RGB_RESERVED_8 || info.pixel_format == PIXEL_BGR_RESERVED_8) return true;
    const PixelBitmask& m = info.pixel_information;
    return info.pixel_format == PIXEL_BIT_MASK && plain_mask(m.red) && plain_mask(m.green) && plain_mask(m.blue);
}

Framebuffer framebuffer_of(const GraphicsOutputMode& mode) {
    const GraphicsModeInformation& info = *mode.info;
    Framebuffer fb{};
    fb.address = mode.frame_buffer_base;
    fb.width = info.horizontal_resolution;
    fb.height = info.vertical_resolution;
    fb.bits_per_pixel = 32;  // every format with a framebuffer has 32-bit pixels
    fb.pitch = info.pixels_per_scan_line * 4;
    uint32_t red = 0xFF, green = 0xFF00, blue = 0xFF0000;  // bytes red, green, blue, reserved
    if (info.pixel_format == PIXEL_BGR_RESERVED_8) {
        red = 0xFF0000;
        blue = 0xFF;
    } else if (info.pixel_format == PIXEL_BIT_MASK) {
        red = info.pixel_information.red;
        green = info.pixel_information.green;
        blue = info.pixel_information.blue;
    }
    fb.red_position = lowest_bit(red);
    fb.red_bits = bit_count(red);
    fb.green_position = lowest_bit(green);
    fb.green_bits = bit_count(green);
    fb.blue_position = lowest_bit(blue);
    fb.blue_bits = bit_count(blue);
    return fb;
}

// Sets the graphics mode and describes its framebuffer; a message and
// false when there is none the program can draw to.
bool set_graphics_mode(Framebuffer* fb) {
    GraphicsOutput* gop = nullptr;
    if (firmware->boot_services->locate_protocol(&GRAPHICS_OUTPUT_PROTOCOL, nullptr,
                                                 reinterpret_cast<void**>(&gop)) != SUCCESS ||
        gop == nullptr || gop->mode == nullptr) {
        say(u"\r\nThis PC's firmware offers no graphics output (GOP) to draw the demo on.");
        return false;
    }
    int count = int(gop->mode->max_mode < MAX_MODES ? gop->mode->max_mode : MAX_MODES);
    for (int i = 0; i < count; ++i) {
        GraphicsModeInformation* info = nullptr;
        uint64_t size = 0;
        bool known = gop->query_mode(gop, uint32_t(i), &size, &info) == SUCCESS && info != nullptr &&
                     size >= sizeof(GraphicsModeInformation);
        modes[i] = known ? ModeCandidate{info->horizontal_resolution, info->vertical_resolution, has_framebuffer(*info)}
                         : ModeCandidate{0, 0, false};
    }
    int chosen = choose_mode(modes, count);
    if (chosen < 0) {
        say(u"\r\nNo graphics mode of this PC shows 320x200 pixels through a framebuffer.");
        return false;
    }
    if (gop->mode->mode != uint32_t(chosen) && gop->set_mode(gop, uint32_t(chosen)) != SUCCESS) {
        say(u"\r\nThe firmware refused to set the graphics mode the demo chose.");
        return false;
    }
    *fb = framebuffer_of(*gop->mode);
    if (fb->address + uint64_t(fb->pitch) * fb->height > BELOW_4_GIB + 1) {
        say(u"\r\nThe graphics framebuffer lies above 4 GiB, out of this 32-bit demo's reach.");
        return false;
    }
    return true;
}

bool same_guid(const Guid& a, const Guid& b) {
    const uint8_t* x = reinterpret_cast<const uint8_t*>(&a);
    const uint8_t* y = reinterpret_cast<const uint8_t*>(&b);
    for (unsigned i = 0; i < sizeof(Guid); ++i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}

// The ACPI root pointer, 2.0 if the firmware has it, checked for its
// signature; its length in bytes, 0 if there is none.
uint32_t find_rsdp(const uint8_t** rsdp) {
    static const char SIGNATURE[8] = {'R', 'S', 'D', ' ', 'P', 'T', 'R', ' '};
    const Guid* const preferred[2] = {&ACPI_20_TABLE, &ACPI_10_TABLE};
    for (const Guid* wanted : preferred) {
        for (uint64_t i = 0; i < firmware->number_of_table_entries; ++i) {
            const ConfigurationTable& entry = firmware->configuration_table[i];
            if (!same_guid(entry.vendor_guid, *wanted)) continue;
            const uint8_t* table = static_cast<const uint8_t*>(entry.vendor_table);
            bool signed_ok = table != nullptr;
            for (int k = 0; signed_ok && k < 8; ++k) signed_ok = table[k] == uint8_t(SIGNATURE[k]);
            if (!signed_ok) continue;
            *rsdp = table;
            return table[RSDP_REVISION] >= 2 ? RSDP_V2_BYTES : RSDP_V1_BYTES;
        }
    }
    return 0;
}

// Memory the program's code may see below 4 GiB, one whole page at least,
// outside [PROGRAM_BASE, end).
uint64_t allocate_below(uint64_t limit, uint64_t bytes) {
    PhysicalAddress address = limit;
    uint64_t pages = (bytes + PAGE_BYTES - 1) / PAGE_BYTES;
    if (firmware->boot_services->allocate_pages(ALLOCATE_MAX_ADDRESS, LOADER_DATA, pages, &address) != SUCCESS) {
        return 0;
    }
    return address;
}

uint32_t write_record(HandoverPage* page, const Framebuffer& fb, const uint8_t* rsdp, uint32_t rsdp_bytes,
                      int region_count) {
    int count = multiboot_regions(regions, region_count, multiboot_map, BOOT_MEMORY_REGIONS);
    Multiboot2Writer w = multiboot2_begin(page->info_record, INFO_BYTES);
    multiboot2_loader_name(w, "demo EFI loader");
    multiboot2_memory_map(w, multiboot_map, count);
    multiboot2_framebuffer(w, fb);
    if (rsdp_bytes != 0) multiboot2_rsdp(w, rsdp, rsdp_bytes);
    return multiboot2_end(w);
}

}  // namespace

extern "C" Status efi_main(Handle image, SystemTable* system) {
    firmware = system;
    BootServices* boot = system->boot_services;
    // The firmware resets the PC five minutes into a boot option that has
    // not left it: not while a message waits to be read.
    boot->set_watchdog_timer(0, 0, 0, nullptr);

    // 1. The program, as written.
    const ProgramHeader& program = *reinterpret_cast<const ProgramHeader*>(program_blob);
    const uint8_t* flat = program_blob + sizeof(ProgramHeader);
    uint64_t carried = uint64_t(program_blob_end - flat);
    static const char MAGIC[8] = {'D', 'E', 'M', 'O', 'P', 'R', 'O', 'G'};
    bool whole = program_blob_end - program_blob >= long(sizeof(ProgramHeader));
    for (int i = 0; whole && i < 8; ++i) whole = program.magic[i] == MAGIC[i];
    whole = whole && program.bytes <= carried && program.bytes % 4 == 0 &&
            program.memory_end >= PROGRAM_BASE + program.bytes && crc32(flat, program.bytes) == program.crc;
    if (!whole) {
        return fail(u"The demo program on this disk is damaged (checksum mismatch).\r\nWrite the image again.");
    }

    // 2. RAM at 16 MiB. Free memory is taken at once; memory the firmware
    // uses only while it runs is free once it has left, when the program
    // is copied there.
    uint64_t map_key = 0;
    int region_count = read_memory_map(&map_key);
    if (region_count < 0) return fail(u"The firmware's memory map could not be read.");
    switch (place_of(regions, region_count, PROGRAM_BASE, program.memory_end)) {
    case ProgramPlace::TOO_LITTLE:
        return fail_needing_memory(u"Not enough memory: this demo needs ", program);
    case ProgramPlace::TAKEN:
        return fail(u"The memory at 16 MiB, where the demo runs, is taken by the firmware.");
    case ProgramPlace::FREE: {
        PhysicalAddress at = PROGRAM_BASE;
        uint64_t pages = (program.memory_end - PROGRAM_BASE + PAGE_BYTES - 1) / PAGE_BYTES;
        if (boot->allocate_pages(ALLOCATE_ADDRESS, LOADER_DATA, pages, &at) != SUCCESS) {
            return fail(u"The memory at 16 MiB, where the demo runs, is taken by the firmware.");
        }
        break;
    }
    case ProgramPlace::FREE_AFTER_EXIT:
        break;
    }
    ProgramPlace stack = place_of(regions, region_count, STACK_BOTTOM, STACK_TOP);
    if (stack != ProgramPlace::FREE && stack != ProgramPlace::FREE_AFTER_EXIT) {
        return fail(u"The memory at 512 KiB, where the demo keeps its stack, is taken by the firmware.");
    }
    // The copy runs in 32-bit code: page and source below 16 MiB, clear of the program.
    HandoverPage* page = reinterpret_cast<HandoverPage*>(allocate_below(BELOW_16_MIB, sizeof(HandoverPage)));
    uint8_t* source = reinterpret_cast<uint8_t*>(allocate_below(BELOW_16_MIB, program.bytes));
    if (page == nullptr || source == nullptr) return fail(u"The firmware has no memory below 16 MiB to spare.");
    for (uint32_t i = 0; i < program.bytes; ++i) source[i] = flat[i];

    // 3 and 4. The picture and the ACPI tables.
    Framebuffer fb;
    if (!set_graphics_mode(&fb)) return wait_for_key();
    const uint8_t* rsdp = nullptr;
    uint32_t rsdp_bytes = find_rsdp(&rsdp);

    // 5. The hand-over page, then the last memory map, and out.
    uint32_t code_bytes = uint32_t(handover_code_end - handover_code_start);
    if (code_bytes > sizeof(page->code)) return fail(u"The loader's hand-over code does not fit its page.");
    for (uint32_t i = 0; i < code_bytes; ++i) page->code[i] = handover_code_start[i];
    page->gdt[0] = 0;
    page->gdt[1] = FLAT_CODE;
    page->gdt[2] = FLAT_DATA;
    page->gdt[3] = 0;
    page->gdt_limit = sizeof(page->gdt) - 1;
    page->gdt_base = uint64_t(uintptr_t(page->gdt));
    page->source = uint32_t(uintptr_t(source));
    page->dwords = program.bytes / 4;
    page->info = uint32_t(uintptr_t(page->info_record));
    page->stack_top = uint32_t(uintptr_t(page->stack + sizeof(page->stack))) & ~15u;
    page->entry_32 = uint32_t(uintptr_t(page->code + (handover_32 - handover_code_start)));

    Status left = LOAD_ERROR;
    for (int attempt = 0; attempt < EXIT_ATTEMPTS && left != SUCCESS; ++attempt) {
        region_count = read_memory_map(&map_key);
        if (region_count < 0) break;
        // Written without allocating: an allocation would change the map again.
        if (write_record(page, fb, rsdp, rsdp_bytes, region_count) == 0) break;
        left = boot->exit_boot_services(image, map_key);
    }
    if (left != SUCCESS) return fail(u"The firmware would not hand over the machine (ExitBootServices failed).");

    using Handover = void (*)(HandoverPage*);
    reinterpret_cast<Handover>(reinterpret_cast<uintptr_t>(page->code))(page);
    for (;;) {
    }
}
