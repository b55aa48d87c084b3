// The EFI loader's decisions, on the host: which graphics mode, whether the
// program fits at 16 MiB in a firmware's map, the map it hands over, the
// Multiboot2 record it writes (read back by the program's own reader), and
// its CRC-32.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "efi/crc32.h"
#include "efi/memory_plan.h"
#include "efi/mode_choice.h"
#include "efi/multiboot2_writer.h"
#include "hw/boot_record.h"
#include "test_names.h"

namespace {

// A row's expected answer, chosen, is an index into its own modes list, or -1 when none of them
// can show the picture.
struct ModeCase {
    std::string name;
    std::vector<ModeCandidate> modes;
    int chosen;
};

// Most rows turn on how often the 320x200 picture fits in whole multiples, the smaller of width /
// 320 and height / 200. 1024x768 gives min(3, 3) = 3 and 1920x1080 gives min(6, 5) = 5, yet 3 is
// expected to win, while 2 beats both 3 and 1. Between two modes that fit twice, the one with less
// border wins: 640x400 over 640x480. The -1 row misses by 20 columns in one mode and by a single
// row in the other.
std::vector<ModeCase> mode_cases() {
    return {
        {"640x480 among OVMF's", {{800, 600, true}, {640, 480, true}, {1024, 768, true}, {1280, 1024, true}}, 1},
        {"640x400 before 640x480", {{640, 480, true}, {640, 400, true}}, 1},
        {"three times before five", {{1920, 1080, true}, {1024, 768, true}}, 1},
        {"a panel's only mode", {{1920, 1080, true}}, 0},
        {"twice before its own size", {{320, 200, true}, {800, 600, true}}, 1},
        {"its own size when nothing else", {{320, 240, true}, {300, 200, true}}, 0},
        {"no framebuffer is no choice", {{640, 480, false}, {1024, 768, true}}, 1},
        {"smaller than the picture", {{300, 200, true}, {320, 199, true}}, -1},
        {"none at all", {}, -1},
    };
}

class ModeChoice : public testing::TestWithParam<ModeCase> {};

// For the empty list data() may be null and the count is 0, so choose_mode must go by the count
// before it reads a mode.
TEST_P(ModeChoice, ChoosesTheModeThatShowsThePictureBest) {
    const ModeCase& c = GetParam();
    EXPECT_EQ(choose_mode(c.modes.data(), int(c.modes.size())), c.chosen);
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name and wants each
// name unique within the suite. The rows' names hold spaces and apostrophes, so they pass through
// readable first, and two rows must not come out alike.
INSTANTIATE_TEST_SUITE_P(EfiLoader, ModeChoice, testing::ValuesIn(mode_cases()),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                             return test_names::readable(info.param.name);
                         });

// UEFI memory types.
constexpr uint32_t LOADER_CODE = 1, BOOT_DATA = 4, RUNTIME_DATA = 6, FREE = 7, ACPI_NVS = 10, MMIO = 11;
constexpr uint64_t MIB = 1 << 20;
// Regions are sized in 4096-byte pages, 256 to the MiB, while their start addresses are in bytes.
constexpr uint64_t PAGES_PER_MIB = MIB / 4096;

// Each map entry reads as memory type, start address in bytes, then length in pages.
struct PlaceCase {
    std::string name;
    std::vector<FirmwareRegion> map;
    ProgramPlace place;
};

// A start plus its pages shows where a region ends: 1 MiB and 17 MiB of pages end at 18 MiB, just
// where the out-of-order piece begins, so the two count as one free run. The loader's own code
// makes the place TAKEN here, although the map handed over later reports such memory as available.
// Addresses that no region covers give TOO_LITTLE, not TAKEN.
std::vector<PlaceCase> place_cases() {
    return {
        {"free from 1 MiB to 128 MiB", {{FREE, 0, 160}, {FREE, MIB, 127 * PAGES_PER_MIB}}, ProgramPlace::FREE},
        {"free in touching pieces, out of order",
         {{FREE, 18 * MIB, 46 * PAGES_PER_MIB}, {FREE, MIB, 17 * PAGES_PER_MIB}}, ProgramPlace::FREE},
        {"the firmware's boot-time data at 17 MiB",
         {{FREE, MIB, 16 * PAGES_PER_MIB}, {BOOT_DATA, 17 * MIB, PAGES_PER_MIB}, {FREE, 18 * MIB, 46 * PAGES_PER_MIB}},
         ProgramPlace::FREE_AFTER_EXIT},
        {"runtime data at 19 MiB",
         {{FREE, MIB, 18 * PAGES_PER_MIB}, {RUNTIME_DATA, 19 * MIB, PAGES_PER_MIB}, {FREE, 20 * MIB, 44 * PAGES_PER_MIB}},
         ProgramPlace::TAKEN},
        {"the loader itself at 16 MiB", {{LOADER_CODE, 16 * MIB, 16}, {FREE, 16 * MIB + 65536, 64 * PAGES_PER_MIB}},
         ProgramPlace::TAKEN},
        {"only 18 MiB of RAM", {{FREE, MIB, 17 * PAGES_PER_MIB}}, ProgramPlace::TOO_LITTLE},
        {"a hole at 17 MiB", {{FREE, MIB, 16 * PAGES_PER_MIB}, {FREE, 18 * MIB, 46 * PAGES_PER_MIB}},
         ProgramPlace::TOO_LITTLE},
        {"device memory at 16 MiB", {{FREE, MIB, 15 * PAGES_PER_MIB}, {MMIO, 16 * MIB, 16 * PAGES_PER_MIB}},
         ProgramPlace::TAKEN},
    };
}

class ProgramPlacement : public testing::TestWithParam<PlaceCase> {};

// Every row is judged with the same 16 MiB and 20 MiB less one page, and the table's addresses are
// picked around them. Changing either argument means working the rows out again.
TEST_P(ProgramPlacement, SaysWhereTheProgramWouldStand) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(place_of(c.map.data(), int(c.map.size()), 16 * MIB, 20 * MIB - 4096), c.place);
}

INSTANTIATE_TEST_SUITE_P(EfiLoader, ProgramPlacement, testing::ValuesIn(place_cases()),
                         [](const testing::TestParamInfo<PlaceCase>& info) {
                             return test_names::readable(info.param.name);
                         });

TEST(EfiLoader, MapHandedOverMergesTouchingRegionsOfOneKind) {
    const FirmwareRegion map[] = {
        {FREE, 0, 160},                           // 0 .. 640 KiB
        {BOOT_DATA, 160 * 4096, 96},              // up to 1 MiB: free once the firmware has left
        {LOADER_CODE, MIB, 256},                  // the loader: free as well
        {ACPI_NVS, 2 * MIB, 256},
        {FREE, 3 * MIB, 256},
        {MMIO, 0xFEC00000, 1},
    };
    MemoryRegion regions[8];
    // The first three regions touch, at 160 * 4096 = 640 KiB and at 1 MiB, and all count as
    // available, so they become one region ending at 2 MiB. The ACPI region touches its neighbours
    // too but differs in kind, so it stays apart, and with the last two that makes 4. This is an
    // ASSERT because the lines below index the result.
    ASSERT_EQ(multiboot_regions(map, 6, regions, 8), 4);
    EXPECT_EQ(regions[0].base, 0u);
    EXPECT_EQ(regions[0].length, 2 * MIB);
    EXPECT_EQ(regions[0].kind, MEMORY_AVAILABLE);
    EXPECT_EQ(regions[1].kind, MEMORY_ACPI_NVS);
    EXPECT_EQ(regions[2].base, 3 * MIB);
    EXPECT_EQ(regions[3].kind, MEMORY_RESERVED);
    // Past the room given, the rest is dropped.
    EXPECT_EQ(multiboot_regions(map, 6, regions, 2), 2);
}

// What the loader writes, the program's own reader takes back whole.
const uint8_t* record_view(uint64_t address, uint32_t length);
// The reader is handed record_view as a bare function with no argument for the bytes, so they are
// shared through this variable. It must be filled before read_handover runs.
std::vector<uint8_t> record;
// A pretend physical address: the reader works with addresses, and record_view turns them into
// offsets in the vector.
constexpr uint32_t RECORD_ADDRESS = 0x80000;

const uint8_t* record_view(uint64_t address, uint32_t length) {
    // The lower bound is tested first because the unsigned subtraction would wrap for a smaller
    // address. A view may end exactly at the record's end: in a 100-byte record, offset 96 with
    // length 4 is given and length 5 gets nullptr.
    if (address < RECORD_ADDRESS || address - RECORD_ADDRESS + length > record.size()) return nullptr;
    return record.data() + (address - RECORD_ADDRESS);
}

TEST(EfiLoader, Multiboot2RecordReadsBackWhole) {
    std::vector<uint8_t> buffer(4096);
    MemoryRegion regions[2] = {{0, 0x9F000, MEMORY_AVAILABLE, 0}, {0x100000, 0x7F00000, MEMORY_AVAILABLE, 0}};
    Framebuffer fb{0x80000000, 2560, 640, 480, 32, 16, 8, 8, 8, 0, 8, {0, 0}};
    uint8_t rsdp[36];
    std::memcpy(rsdp, "RSD PTR ", 8);
    // Rising values make a shifted or shortened copy of the bytes after the signature show up in
    // the comparison.
    for (int i = 8; i < 36; ++i) rsdp[i] = uint8_t(i);
    Multiboot2Writer w = multiboot2_begin(buffer.data(), uint32_t(buffer.size()));
    multiboot2_loader_name(w, "demo EFI loader");
    multiboot2_memory_map(w, regions, 2);
    multiboot2_framebuffer(w, fb);
    multiboot2_rsdp(w, rsdp, 36);
    uint32_t size = multiboot2_end(w);
    ASSERT_GT(size, 0u);
    // Only the bytes the writer reports are kept, so a reader that runs past the stated size gets
    // nullptr instead of the buffer's spare zeros.
    record.assign(buffer.begin(), buffer.begin() + size);

    BootRecord r;
    read_handover(MULTIBOOT2_LOADER_MAGIC, RECORD_ADDRESS, record_view, r);
    EXPECT_EQ(r.problems, 0u);
    ASSERT_EQ(r.memory_region_count, 2u);
    EXPECT_EQ(r.memory_regions[1].length, 0x7F00000u);
    ASSERT_EQ(r.has_framebuffer, 1u);
    // The comparison covers the whole structure, so the two trailing zero bytes have to come back
    // as well as the named fields.
    EXPECT_EQ(0, std::memcmp(&r.framebuffer, &fb, sizeof fb));
    ASSERT_EQ(r.rsdp_bytes, 36u);
    EXPECT_EQ(0, std::memcmp(r.rsdp, rsdp, 36));
}

// Four entries of 24 bytes and the 16 before them make 112 bytes for a 64-byte buffer. The writer
// must not write past the end, and the caller learns of the failure from the zero size that
// multiboot2_end returns.
TEST(EfiLoader, Multiboot2RecordThatDoesNotFitIsRefused) {
    uint8_t buffer[64];
    MemoryRegion regions[4] = {};
    Multiboot2Writer w = multiboot2_begin(buffer, sizeof buffer);
    multiboot2_memory_map(w, regions, 4);  // 16 + 96 bytes
    EXPECT_EQ(multiboot2_end(w), 0u);
}

// The nine digits are the customary CRC-32 check input. They are spelled as an array because a
// string literal would add its terminating zero to sizeof. With no bytes, the initial and final
// inversions cancel, leaving 0.
TEST(EfiLoader, Crc32IsZlibs) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc32(check, sizeof check), 0xCBF43926u);
    EXPECT_EQ(crc32(check, 0), 0u);
}

}  // namespace
