// The loader's record of the machine, read from small fixtures: whole ones,
// and ones cut short, with lengths past their ends, with tags this program
// does not know.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hw/boot_record.h"
#include "test_names.h"

namespace {

// The fixture's bytes stand at FIXTURE_BASE in "physical memory"; reads
// outside them fail, as reads of memory that is not there.
constexpr uint32_t FIXTURE_BASE = 0x10000;
// Shared by read(), which replaces it on every call, and fixture_view, which hands out pointers
// into it. Such a pointer is good only until the next read().
std::vector<uint8_t> fixture;

const uint8_t* fixture_view(uint64_t address, uint32_t length) {
    // The lower bound is tested first, since the unsigned subtraction would wrap for an address
    // below the base. A view may end exactly at the last byte, but one byte more gives null for
    // the whole request, not a shortened view.
    if (address < FIXTURE_BASE || address - FIXTURE_BASE + length > fixture.size()) return nullptr;
    return fixture.data() + (address - FIXTURE_BASE);
}

// Builds little-endian records by appending. Every method returns the object itself, so a record
// can be written as one chain, even on a temporary.
struct Bytes {
    std::vector<uint8_t> data;
    // Keeps only the low byte of its argument. The wider methods depend on that, as they pass
    // shifted values down unmasked: u32(0x12345678) appends 78 56 34 12.
    Bytes& u8(uint32_t v) { data.push_back(uint8_t(v)); return *this; }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Bytes& u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
    Bytes& zeros(size_t n) { data.insert(data.end(), n, 0); return *this; }
    Bytes& text(const char* s, size_t n) { data.insert(data.end(), s, s + n); return *this; }
    // Negating the unsigned size and taking the remainder gives the distance to the next multiple
    // of n: 12 bytes aligned to 8 get 4 zeros, 16 get none. This works for powers of two.
    Bytes& align(size_t n) { return zeros(-data.size() % n); }
    // Overwrites four bytes in place, which must already exist. It serves for sizes known only at
    // the end and for spoiling a field of a well-formed record.
    Bytes& put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) data[at + i] = uint8_t(v >> (8 * i));
        return *this;
    }
};

// The fixture has to be in place before read_handover runs, because that reaches the bytes only
// through fixture_view. Passing an address below FIXTURE_BASE makes the record itself unreadable.
BootRecord read(uint32_t magic, const Bytes& bytes, uint32_t address = FIXTURE_BASE) {
    fixture = bytes.data;
    BootRecord record;
    std::memset(&record, 0xA5, sizeof record);  // nothing may be left from before
    read_handover(magic, address, fixture_view, record);
    return record;
}

// ---- Multiboot ----

constexpr uint32_t MB_SUMMARY = 1 << 0, MB_DRIVE = 1 << 1, MB_MAP = 1 << 6, MB_FB = 1 << 12;
constexpr uint32_t MB_MAP_AT = FIXTURE_BASE + 0x100;  // the map follows the 116-byte record

// The 116-byte record, flags as given, a framebuffer of 32-bit pixels
// (type and pitch as given), and at MB_MAP_AT the map `map`.
Bytes multiboot(uint32_t flags, const Bytes& map, uint32_t map_length, uint8_t fb_type = 1,
                uint32_t pitch = 2560, uint64_t fb_address = 0xFD000000) {
    // Every field is filled in whatever the flags say, so a test can clear a flag and see that the
    // value behind it is ignored. The boot drive is the top byte of boot_device, 0x80 here.
    Bytes b;
    b.u32(flags).u32(639).u32(31616).u32(0x80FFFFFF);  // flags, mem_lower, mem_upper, boot_device
    b.zeros(28);                                          // cmdline, modules, symbols
    b.u32(map_length).u32(MB_MAP_AT);
    b.zeros(36);                                          // drives .. VBE
    b.u64(fb_address).u32(pitch).u32(640).u32(480).u8(32).u8(fb_type);
    b.u8(16).u8(8).u8(8).u8(8).u8(0).u8(8);              // red, green, blue: position, bits
    EXPECT_EQ(b.data.size(), 116u);
    // Pads 140 bytes so that the map starts at offset 0x100, where MB_MAP_AT points.
    b.zeros(0x100 - 116);
    b.data.insert(b.data.end(), map.data.begin(), map.data.end());
    return b;
}

// The size field does not count itself, so an entry takes size + 4 bytes: 24 for the usual 20. The
// size must be at least 20, or the padding count wraps; a test that needs a smaller one patches it
// afterwards with put32.
Bytes map_entry(uint64_t base, uint64_t length, uint32_t kind, uint32_t size = 20) {
    Bytes b;
    b.u32(size).u64(base).u64(length).u32(kind).zeros(size - 20);
    return b;
}

// Two entries of 24 bytes, hence the map length of 48 in the tests that want it whole.
Bytes two_regions() {
    Bytes b = map_entry(0, 0x9FC00, MEMORY_AVAILABLE);
    Bytes high = map_entry(0x100000, 0x1F00000, MEMORY_AVAILABLE);
    b.data.insert(b.data.end(), high.data.begin(), high.data.end());
    return b;
}

TEST(BootRecord, MultibootWholeRecord) {
    BootRecord r = read(MULTIBOOT_LOADER_MAGIC, multiboot(MB_SUMMARY | MB_DRIVE | MB_MAP | MB_FB, two_regions(), 48));
    EXPECT_EQ(r.handover, Handover::MULTIBOOT);
    EXPECT_EQ(r.problems, 0u);
    EXPECT_EQ(r.boot_drive, 0x80u);
    EXPECT_EQ(r.has_memory_summary, 1u);
    EXPECT_EQ(r.lower_memory_kib, 639u);
    EXPECT_EQ(r.upper_memory_kib, 31616u);
    ASSERT_EQ(r.memory_region_count, 2u);
    EXPECT_EQ(r.memory_regions[1].base, 0x100000u);
    EXPECT_EQ(r.memory_regions[1].length, 0x1F00000u);
    EXPECT_EQ(r.memory_regions[1].kind, MEMORY_AVAILABLE);
    ASSERT_EQ(r.has_framebuffer, 1u);
    EXPECT_EQ(r.framebuffer.address, 0xFD000000u);
    EXPECT_EQ(r.framebuffer.pitch, 2560u);
    EXPECT_EQ(r.framebuffer.width, 640u);
    EXPECT_EQ(r.framebuffer.bits_per_pixel, 32u);
    EXPECT_EQ(r.framebuffer.red_position, 16);
    EXPECT_EQ(r.framebuffer.blue_bits, 8);
    // Nothing in this record carries an ACPI root pointer, so the count must have been set to zero
    // over the 0xA5 fill.
    EXPECT_EQ(r.rsdp_bytes, 0u);
}

// The record still holds a drive, memory sizes, a map and a framebuffer; with flags of 0 all of
// them must be reported as absent, and that is not a problem.
TEST(BootRecord, MultibootFieldsOnlyWhereTheFlagsSayTheyAre) {
    BootRecord r = read(MULTIBOOT_LOADER_MAGIC, multiboot(0, two_regions(), 48));
    EXPECT_EQ(r.problems, 0u);
    EXPECT_EQ(r.boot_drive, NO_BOOT_DRIVE);
    EXPECT_EQ(r.has_memory_summary, 0u);
    EXPECT_EQ(r.memory_region_count, 0u);
    EXPECT_EQ(r.has_framebuffer, 0u);
}

// GRUB in text mode names the EGA text screen: no fault, and nothing to present to.
TEST(BootRecord, MultibootIndexedOrTextFramebufferIsNotPresentedTo) {
    // Type 0 is indexed colour and type 2 is EGA text. Both leave problems at 0, unlike a
    // direct-colour framebuffer with an unusable layout, which is reported.
    for (uint8_t type : {0, 2}) {
        BootRecord r = read(MULTIBOOT_LOADER_MAGIC, multiboot(MB_FB, Bytes(), 0, type));
        EXPECT_EQ(r.problems, 0u) << "type " << int(type);
        EXPECT_EQ(r.has_framebuffer, 0u) << "type " << int(type);
    }
}

// The first entry has size 28 and so takes 32 bytes. A reader that stepped by a fixed 24 would
// land in its zero padding and miss the second entry, which starts at offset 32.
TEST(BootRecord, MultibootMapEntriesStepByTheirOwnSize) {
    Bytes map = map_entry(0, 0x9FC00, MEMORY_AVAILABLE, 28);
    Bytes next = map_entry(0x100000, 0x100000, MEMORY_ACPI_NVS);
    map.data.insert(map.data.end(), next.data.begin(), next.data.end());
    BootRecord r = read(MULTIBOOT_LOADER_MAGIC, multiboot(MB_MAP, map, 32 + 24));
    EXPECT_EQ(r.problems, 0u);
    ASSERT_EQ(r.memory_region_count, 2u);
    EXPECT_EQ(r.memory_regions[1].kind, MEMORY_ACPI_NVS);
}

// Each region's base is its index in MiB, so the last base kept proves that the first entries
// stay, in order, and that the three extra ones are dropped.
TEST(BootRecord, MemoryMapLongerThanTheRecordKeepsWhatFits) {
    Bytes map;
    for (int i = 0; i < BOOT_MEMORY_REGIONS + 3; ++i) {
        Bytes entry = map_entry(uint64_t(i) << 20, 1 << 20, MEMORY_AVAILABLE);
        map.data.insert(map.data.end(), entry.data.begin(), entry.data.end());
    }
    BootRecord r = read(MULTIBOOT_LOADER_MAGIC, multiboot(MB_MAP, map, uint32_t(map.data.size())));
    EXPECT_EQ(r.problems, HANDOVER_MEMORY_MAP_FULL);
    EXPECT_EQ(r.memory_region_count, uint32_t(BOOT_MEMORY_REGIONS));
    EXPECT_EQ(r.memory_regions[BOOT_MEMORY_REGIONS - 1].base, uint64_t(BOOT_MEMORY_REGIONS - 1) << 20);
}

// ---- Multiboot2 ----

struct Tags {
    Bytes b;
    // The second word is the header's reserved field; the tags start at offset 8.
    Tags() { b.u32(0).u32(0); }  // total size, filled in by done()
    // The size written covers the 8-byte header and the body but not the padding after it. A
    // 4-byte body gives size 12 and then 4 zeros, so the next tag starts on a multiple of 8.
    Tags& tag(uint32_t type, const Bytes& body) {
        b.u32(type).u32(uint32_t(8 + body.data.size()));
        b.data.insert(b.data.end(), body.data.begin(), body.data.end());
        b.align(8);
        return *this;
    }
    // Appends bytes with no header, size or padding of its own, which lets a case write a tag
    // header that lies about its size.
    Tags& raw(const Bytes& bytes) {
        b.data.insert(b.data.end(), bytes.data.begin(), bytes.data.end());
        return *this;
    }
    // The total is written last because it includes the end tag, of type 0 and size 8. Leaving
    // that tag out still gives a correct total, so its absence is the sole fault.
    Bytes done(bool end_tag = true) {
        if (end_tag) b.u32(0).u32(8);
        b.put32(0, uint32_t(b.data.size()));
        return b;
    }
};

// Revision 0 stops after 20 bytes; from revision 2 the length, the 64-bit address, a checksum and
// 3 reserved bytes bring it to 36.
Bytes rsdp(uint8_t revision) {
    Bytes b;
    b.text("RSD PTR ", 8).u8(0x5A).text("DEMO  ", 6).u8(revision).u32(0x7FE0000);
    if (revision >= 2) b.u32(36).u64(0x7FE0100).u8(0x33).zeros(3);
    return b;
}

// Unlike the older map, the entry size stands once at the front, and each of the three 24-byte
// entries ends in a reserved word.
Bytes mb2_map() {
    Bytes b;
    b.u32(24).u32(0);  // entry size, entry version
    b.u64(0).u64(0x9FC00).u32(MEMORY_AVAILABLE).u32(0);
    b.u64(0x100000).u64(0x7EE0000).u32(MEMORY_AVAILABLE).u32(0);
    b.u64(0x7FE0000).u64(0x20000).u32(MEMORY_ACPI_RECLAIMABLE).u32(0);
    return b;
}

// The six colour bytes follow the first 24, so cutting the body to 24 removes exactly the colours.
Bytes mb2_framebuffer(uint8_t type = 1, uint32_t bpp = 32) {
    Bytes b;
    b.u64(0x80000000).u32(640 * 4).u32(640).u32(480).u8(bpp).u8(type).u16(0);
    b.u8(16).u8(8).u8(8).u8(8).u8(0).u8(8);
    return b;
}

// The old root pointer (tag 14) stands before the new one (tag 15), so the reader has to replace a
// pointer it has already kept.
Tags whole_multiboot2() {
    Tags t;
    t.tag(2, Bytes().text("demo EFI loader", 16));     // loader name: not kept
    t.tag(4, Bytes().u32(640).u32(130048));
    t.tag(5, Bytes().u32(0x81).u32(0xFFFFFFFF).u32(0xFFFFFFFF));
    t.tag(6, mb2_map());
    t.tag(8, mb2_framebuffer());
    t.tag(14, rsdp(0));
    t.tag(15, rsdp(2));
    t.tag(21, Bytes().u32(0x1234));                     // a tag type unknown here
    return t;
}

TEST(BootRecord, Multiboot2WholeRecord) {
    BootRecord r = read(MULTIBOOT2_LOADER_MAGIC, whole_multiboot2().done());
    EXPECT_EQ(r.handover, Handover::MULTIBOOT2);
    EXPECT_EQ(r.problems, 0u);
    EXPECT_EQ(r.boot_drive, 0x81u);
    EXPECT_EQ(r.upper_memory_kib, 130048u);
    ASSERT_EQ(r.memory_region_count, 3u);
    EXPECT_EQ(r.memory_regions[2].base, 0x7FE0000u);
    EXPECT_EQ(r.memory_regions[2].kind, MEMORY_ACPI_RECLAIMABLE);
    ASSERT_EQ(r.has_framebuffer, 1u);
    EXPECT_EQ(r.framebuffer.address, 0x80000000u);
    EXPECT_EQ(r.framebuffer.height, 480u);
    EXPECT_EQ(r.framebuffer.red_position, 16);
    EXPECT_EQ(r.framebuffer.green_position, 8);
    // The 2.0 pointer, whole, though the 1.0 one came first.
    ASSERT_EQ(r.rsdp_bytes, 36u);
    EXPECT_EQ(0, std::memcmp(r.rsdp, rsdp(2).data.data(), 36));
}

TEST(BootRecord, Multiboot2OldRootPointerAlone) {
    Tags t;
    t.tag(14, rsdp(0));
    BootRecord r = read(MULTIBOOT2_LOADER_MAGIC, t.done());
    EXPECT_EQ(r.problems, 0u);
    ASSERT_EQ(r.rsdp_bytes, 20u);
    EXPECT_EQ(0, std::memcmp(r.rsdp, rsdp(0).data.data(), 20));
    // The byte after the 20 copied ones must be cleared, since read() had filled it with 0xA5.
    EXPECT_EQ(r.rsdp[20], 0);
}

// ---- records that are wrong: what is kept and what is said ----

struct BadCase {
    // Also becomes the name of the test, so it must differ from row to row.
    std::string name;
    uint32_t magic;
    // A function rather than finished bytes, so that the record is built while its test runs and
    // the EXPECT_EQ inside multiboot() reports to that test.
    std::function<Bytes()> bytes;
    // Compared for equality, so a further problem bit fails the case as much as a missing one.
    uint32_t problems;
    // Regions read before the fault was met stay in the record, so this is not always 0.
    uint32_t regions_kept;
    uint32_t address = FIXTURE_BASE;
};

// Shortens the bytes but leaves the sizes written inside them, which then claim more than is
// there.
Bytes cut(Bytes b, size_t length) {
    b.data.resize(length);
    return b;
}

// Each row spoils one thing in an otherwise well-formed record. With a map length of 40 the first
// entry ends at 24 and is kept, while the second would end at 48 and is not. With 49 both are kept
// and the odd byte is reported. A Multiboot2 map of 30 bytes is not a multiple of 24 and is
// refused as a whole.
std::vector<BadCase> bad_cases() {
    // The framebuffer rows fail by arithmetic: 640 pixels of 4 bytes need 2560 bytes a row, more
    // than the pitch of 1920, and 480 rows of 2560 bytes from 0xFFF00000 end at 0x10002C000, past
    // 4 GiB.
    return {
        {"unknown magic", 0x12345678, [] { return whole_multiboot2().done(); }, HANDOVER_UNKNOWN_MAGIC, 0},
        {"multiboot record not in memory", MULTIBOOT_LOADER_MAGIC,
         [] { return multiboot(MB_MAP, two_regions(), 48); }, HANDOVER_UNREADABLE, 0, 0x9000},
        {"multiboot record cut before its framebuffer", MULTIBOOT_LOADER_MAGIC,
         [] { return cut(multiboot(MB_MAP | MB_FB, two_regions(), 48), 100); }, HANDOVER_UNREADABLE, 0},
        {"multiboot map length past its end", MULTIBOOT_LOADER_MAGIC,
         [] { return multiboot(MB_MAP, two_regions(), 4096); }, HANDOVER_BAD_MEMORY_MAP, 0},
        {"multiboot map entry size past the map", MULTIBOOT_LOADER_MAGIC,
         [] { return multiboot(MB_MAP, two_regions(), 40); }, HANDOVER_BAD_MEMORY_MAP, 1},
        {"multiboot map entry shorter than its fields", MULTIBOOT_LOADER_MAGIC,
         [] { return multiboot(MB_MAP, map_entry(0, 0x9FC00, 1, 20).put32(0, 12), 24); },
         HANDOVER_BAD_MEMORY_MAP, 0},
        {"multiboot map ends in a stray byte", MULTIBOOT_LOADER_MAGIC,
         [] { return multiboot(MB_MAP, two_regions().zeros(1), 49); }, HANDOVER_BAD_MEMORY_MAP, 2},
        {"multiboot framebuffer rows shorter than its pixels", MULTIBOOT_LOADER_MAGIC,
         [] { return multiboot(MB_FB, Bytes(), 0, 1, 640 * 3); }, HANDOVER_FRAMEBUFFER_UNUSABLE, 0},
        {"multiboot framebuffer reaching past 4 GiB", MULTIBOOT_LOADER_MAGIC,
         [] { return multiboot(MB_FB, Bytes(), 0, 1, 2560, 0xFFF00000); }, HANDOVER_FRAMEBUFFER_UNUSABLE, 0},
        {"multiboot2 total size past the memory", MULTIBOOT2_LOADER_MAGIC,
         [] { return cut(whole_multiboot2().done(), 64); }, HANDOVER_UNREADABLE, 0},
        {"multiboot2 total size below its header", MULTIBOOT2_LOADER_MAGIC,
         [] { return whole_multiboot2().done().put32(0, 4); }, HANDOVER_UNREADABLE, 0},
        {"multiboot2 tag size past the end", MULTIBOOT2_LOADER_MAGIC,
         [] { return Tags().tag(4, Bytes().u32(640).u32(1024)).raw(Bytes().u32(6).u32(4096)).done(); },
         HANDOVER_BAD_TAG, 0},
        {"multiboot2 tag size below its header", MULTIBOOT2_LOADER_MAGIC,
         [] { return Tags().tag(6, mb2_map()).raw(Bytes().u32(4).u32(4)).done(); }, HANDOVER_BAD_TAG, 3},
        {"multiboot2 without its end tag", MULTIBOOT2_LOADER_MAGIC,
         [] { return Tags().tag(6, mb2_map()).done(false); }, HANDOVER_NO_END_TAG, 3},
        {"multiboot2 map entry size zero", MULTIBOOT2_LOADER_MAGIC,
         [] { return Tags().tag(6, Bytes().u32(0).u32(0).zeros(24)).done(); }, HANDOVER_BAD_MEMORY_MAP, 0},
        {"multiboot2 map not whole entries", MULTIBOOT2_LOADER_MAGIC,
         [] { return Tags().tag(6, Bytes().u32(24).u32(0).zeros(30)).done(); }, HANDOVER_BAD_MEMORY_MAP, 0},
        {"multiboot2 framebuffer tag without its colours", MULTIBOOT2_LOADER_MAGIC,
         [] { return Tags().tag(8, cut(mb2_framebuffer(), 24)).done(); }, HANDOVER_BAD_TAG, 0},
        {"multiboot2 framebuffer of 8-bit pixels", MULTIBOOT2_LOADER_MAGIC,
         [] { return Tags().tag(8, mb2_framebuffer(1, 8)).done(); }, HANDOVER_FRAMEBUFFER_UNUSABLE, 0},
        {"multiboot2 root pointer cut short", MULTIBOOT2_LOADER_MAGIC,
         [] { return Tags().tag(15, cut(rsdp(2), 20)).done(); }, HANDOVER_BAD_TAG, 0},
        {"multiboot2 boot device tag cut short", MULTIBOOT2_LOADER_MAGIC,
         [] { return Tags().tag(5, Bytes().u32(0x80)).done(); }, HANDOVER_BAD_TAG, 0},
    };
}

class BadRecord : public testing::TestWithParam<BadCase> {};

// Runs once for every row of bad_cases(). The problem bits and region count are checked each time,
// the framebuffer and root pointer only where the reported problem means that none may be kept.
TEST_P(BadRecord, SaysWhatWasWrongAndKeepsOnlyWhatWasWhole) {
    const BadCase& c = GetParam();
    BootRecord r = read(c.magic, c.bytes(), c.address);
    EXPECT_EQ(r.problems, c.problems);
    EXPECT_EQ(r.memory_region_count, c.regions_kept);
    if (c.problems & (HANDOVER_FRAMEBUFFER_UNUSABLE | HANDOVER_UNREADABLE | HANDOVER_UNKNOWN_MAGIC)) {
        EXPECT_EQ(r.has_framebuffer, 0u);
    }
    // A root pointer tag cut to 20 of its 36 bytes must leave nothing, not a partial copy.
    if (c.problems & (HANDOVER_BAD_TAG | HANDOVER_UNREADABLE)) {
        EXPECT_EQ(r.rsdp_bytes, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(BootRecord, BadRecord, testing::ValuesIn(bad_cases()),
                         [](const testing::TestParamInfo<BadCase>& info) {
                             // googletest accepts only letters, digits and underscores in a
                             // parameter's name, and the rows are named in plain words with
                             // spaces.
                             return test_names::readable(info.param.name);
                         });

}  // namespace
