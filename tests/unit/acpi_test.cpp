// The ACPI reader against a machine's tables laid in the simulated PC's
// physical memory: a sound set like QEMU's q35 gives, and that set spoilt
// one way at a time (a checksum, a length, a count, an entry).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/sim/machine.h"
#include "host/sim/physical_memory.h"
#include "hw/acpi.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian, as ACPI tables are. Bits of v above the low 16 are dropped, and b must already
// reach to at + 2, since indexing does not grow it.
void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
void put64(Bytes& b, size_t at, uint64_t v) {
    put32(b, at, uint32_t(v));
    put32(b, at + 4, uint32_t(v >> 32));
}
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// The byte at `at` made so that bytes [from, to) add up to 0.
void seal(Bytes& b, size_t at, size_t from, size_t to) {
    // The old checksum must not count in the sum, so it is cleared first. If the other bytes add
    // up to 0xF0, the byte becomes 0x10 and the total wraps to 0.
    b[at] = 0;
    uint8_t sum = 0;
    for (size_t i = from; i < to; ++i) sum = uint8_t(sum + b[i]);
    b[at] = uint8_t(-sum);
}

constexpr size_t TABLE_CHECKSUM = 9;

// A table: the 36-byte header, then the body; length and checksum right.
Bytes table(const char* signature, uint8_t revision, const Bytes& body) {
    // Signature at 0, length at 4, revision at 8 and checksum at 9; the maker's fields stay zero.
    Bytes t(36, 0);
    for (int i = 0; i < 4; ++i) t[i] = uint8_t(signature[i]);
    t[8] = revision;
    append(t, body);
    // The length is itself under the checksum, so it has to be in place before the seal.
    put32(t, 4, uint32_t(t.size()));
    seal(t, TABLE_CHECKSUM, 0, t.size());
    return t;
}
// The sum runs over the bytes the vector holds, whatever the length field says, so a case can
// falsify the length and still have a matching sum over the real bytes.
void reseal(Bytes& t) { seal(t, TABLE_CHECKSUM, 0, t.size()); }

Bytes rsdp(uint8_t revision, uint32_t rsdt, uint64_t xsdt) {
    // ACPI 1.0 has a 20-byte pointer with the RSDT's address alone; from revision 2 it has 36
    // bytes and adds its length, the XSDT's address and a second checksum.
    Bytes p(revision >= 2 ? 36 : 20, 0);
    const char* signature = "RSD PTR ";
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(signature[i]);
    p[15] = revision;
    put32(p, 16, rsdt);
    if (revision >= 2) {
        put32(p, 20, 36);
        put64(p, 24, xsdt);
    }
    // Byte 8 covers the first 20 bytes and byte 32 covers all 36. The short sum is sealed first
    // because its byte lies inside the long one; byte 32 lies outside the short one and leaves it
    // intact.
    seal(p, 8, 0, 20);
    if (revision >= 2) seal(p, 32, 0, 36);
    return p;
}

// MADT entry type 0, 8 bytes. The firmware's uid comes before the APIC id, both here and in the
// entry; local_x2apic below takes the id first.
Bytes local_apic(uint8_t uid, uint8_t id, uint32_t flags) {
    Bytes e{0, 8, uid, id, 0, 0, 0, 0};
    put32(e, 4, flags);
    return e;
}
Bytes io_apic(uint8_t id, uint32_t address, uint32_t gsi_base) {
    Bytes e(12, 0);
    e[0] = 1;
    e[1] = 12;
    e[2] = id;
    put32(e, 4, address);
    put32(e, 8, gsi_base);
    return e;
}
// Entry type 2: an ISA line rerouted to another global interrupt. Flags hold the polarity in bits
// 0-1 and the trigger in bits 2-3, so 0xD is active high and level-triggered.
Bytes source_override(uint8_t bus, uint8_t irq, uint32_t gsi, uint16_t flags) {
    Bytes e(10, 0);
    e[0] = 2;
    e[1] = 10;
    e[2] = bus;
    e[3] = irq;
    put32(e, 4, gsi);
    put16(e, 8, flags);
    return e;
}
// Entry type 5 carries a 64-bit address that replaces the 32-bit one at the start of the MADT.
Bytes local_apic_address_override(uint64_t address) {
    Bytes e(12, 0);
    e[0] = 5;
    e[1] = 12;
    put64(e, 4, address);
    return e;
}
// Entry type 9 has a 32-bit id, for processors whose number does not fit the single byte of type
// 0.
Bytes local_x2apic(uint32_t id, uint32_t flags, uint32_t uid) {
    Bytes e(16, 0);
    e[0] = 9;
    e[1] = 16;
    put32(e, 4, id);
    put32(e, 8, flags);
    put32(e, 12, uid);
    return e;
}

Bytes madt(const std::vector<Bytes>& entries, uint32_t flags = 1) {
    Bytes body(8, 0);
    // Body offsets 0 and 4 are table offsets 36 and 40; the entries follow from 44, packed without
    // padding, each found by the length of the one before.
    put32(body, 0, 0xFEE00000);
    put32(body, 4, flags);
    for (const Bytes& e : entries) append(body, e);
    return table("APIC", 1, body);
}

// An FADT of `length` bytes in all (116 for ACPI 1.0, 244 for 2.0 and later).
Bytes fadt(uint8_t revision, size_t length, uint32_t pm_timer_port, uint32_t flags, uint16_t boot_flags) {
    // The timer's length byte at offset 91 is written unconditionally, so length must be at least
    // 92.
    Bytes body(length - 36, 0);
    // Turns an offset from the table's start, as the specification counts, into an index in the
    // body: 76 becomes 40.
    auto at = [&](size_t offset) { return offset - 36; };
    put32(body, at(76), pm_timer_port);
    body[at(91)] = 4;
    // A field is written only if it fits whole: the 2 bytes at 109 need 111, the 4 at 112 need
    // 116. A table of 110 bytes gets neither; writing them would run past the vector.
    if (length >= 111) put16(body, at(109), boot_flags);
    if (length >= 116) put32(body, at(112), flags);
    return table("FACP", revision, body);
}

Bytes hpet(uint64_t address) {
    Bytes body(20, 0);
    body[40 - 36] = 0;  // memory space
    put64(body, 44 - 36, address);
    put16(body, 53 - 36, 0x80);
    return table("HPET", 1, body);
}

constexpr uint64_t BIOS_RSDP = 0xF5A40;
// A table must end before the next one's address. The RSDT has 0x100 bytes, ample for its 36-byte
// header and a few 4-byte entries; the tables from the MADT on are 0x1000 apart.
constexpr uint64_t RSDT_AT = 0x7FE0000;
constexpr uint64_t XSDT_AT = 0x7FE0100;
constexpr uint64_t MADT_AT = 0x7FE1000;
constexpr uint64_t FADT_AT = 0x7FE2000;
constexpr uint64_t HPET_AT = 0x7FE3000;

// A machine's tables, to be spoilt by a case and then laid in memory.
struct Machine {
    // An empty vector stands for a table that is absent: lay() places nothing for it.
    Bytes root_pointer;
    // Used when the pointer lies in memory. It must be within 0xE0000 to 0xFFFFF with room for the
    // whole pointer, because lay() copies it into an area of that span.
    uint64_t root_pointer_at;
    bool handed_over;  // the root pointer given as a loader's copy, not in memory
    Bytes rsdt, xsdt, madt, fadt, hpet;
};

// An RSDT has 4-byte entries and an XSDT 8-byte ones; with 4, the upper half of an address is
// dropped.
Bytes root_table(const char* signature, const std::vector<uint64_t>& entries, size_t entry_bytes) {
    Bytes body(entries.size() * entry_bytes, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entry_bytes == 8) {
            put64(body, i * 8, entries[i]);
        } else {
            put32(body, i * 4, uint32_t(entries[i]));
        }
    }
    return table(signature, 1, body);
}

// Two processors, an I/O APIC, IRQ 0 on GSI 2 and the SCI level-triggered,
// the PM timer at 0x608, no 8042 flag: q35 as QEMU builds it, i8042 off.
Machine sound_machine() {
    Machine m;
    // Revision 0 is the ACPI 1.0 form, so the RSDT is the only way to the tables and xsdt stays
    // empty.
    m.root_pointer = rsdp(0, uint32_t(RSDT_AT), 0);
    m.root_pointer_at = BIOS_RSDP;
    m.handed_over = false;
    m.rsdt = root_table("RSDT", {FADT_AT, MADT_AT, HPET_AT}, 4);
    m.madt = madt({local_apic(0, 0, 1), local_apic(1, 1, 1), io_apic(0, 0xFEC00000, 0),
                   source_override(0, 0, 2, 0), source_override(0, 9, 9, 0xD)});
    // Bit 8 of the flags marks the timer as 32 bits wide. The boot flags have only the
    // legacy-devices bit.
    m.fadt = fadt(3, 244, 0x608, 1 << 8, 0x0001);
    m.hpet = hpet(0xFED00000);
    return m;
}

void lay(const Machine& m) {
    // Tables of an earlier machine would otherwise remain and could be found in place of an absent
    // one.
    sim::clear_physical_memory();
    auto place = [](uint64_t at, const Bytes& b) {
        if (!b.empty()) sim::place_physical_bytes(at, b.data(), uint32_t(b.size()));
    };
    if (!m.handed_over) {
        // The BIOS's read-only area around the pointer, as a BIOS leaves it.
        Bytes area(0x20000, 0);
        // The area starts at 0xE0000, so the pointer at 0xF5A40 goes to offset 0x15A40.
        std::copy(m.root_pointer.begin(), m.root_pointer.end(), area.begin() + (m.root_pointer_at - 0xE0000));
        place(0xE0000, area);
    }
    place(RSDT_AT, m.rsdt);
    place(XSDT_AT, m.xsdt);
    place(MADT_AT, m.madt);
    place(FADT_AT, m.fadt);
    place(HPET_AT, m.hpet);
}

MachineTables read(const Machine& m) {
    lay(m);
    MachineTables t;
    if (m.handed_over) {
        // The copy's real size goes along, so the reader can tell a cut or overlong structure from
        // a whole one.
        read_acpi_tables(m.root_pointer.data(), uint32_t(m.root_pointer.size()), t);
    } else {
        // Without a copy the reader has to search memory for the pointer.
        read_acpi_tables(nullptr, 0, t);
    }
    return t;
}

TEST(AcpiReader, SoundTablesGiveTheWholeMachine) {
    sim::power_on();
    MachineTables t = read(sound_machine());
    EXPECT_EQ(t.problems, 0u);
    EXPECT_EQ(t.rsdp_address, BIOS_RSDP);
    EXPECT_EQ(t.root_table_address, RSDT_AT);
    EXPECT_EQ(t.has_madt, 1u);
    EXPECT_EQ(t.local_apic_address, 0xFEE00000u);
    EXPECT_EQ(t.madt_flags, MADT_PCAT_COMPAT);
    // Stops the test here if the count is off, as the next lines index the second processor.
    ASSERT_EQ(t.processor_count, 2u);
    EXPECT_EQ(t.processors[1].apic_id, 1u);
    EXPECT_EQ(t.processors[1].flags, PROCESSOR_ENABLED);
    ASSERT_EQ(t.io_apic_count, 1u);
    EXPECT_EQ(t.io_apics[0].address, 0xFEC00000u);
    EXPECT_EQ(t.override_count, 2u);
    EXPECT_EQ(isa_interrupt_route(t, 0).gsi, 2u);
    EXPECT_EQ(isa_interrupt_route(t, 9).flags, INTI_ACTIVE_HIGH | INTI_LEVEL);
    EXPECT_EQ(isa_interrupt_route(t, 1).gsi, 1u) << "a line without an override keeps its number";
    EXPECT_EQ(isa_interrupt_route(t, 1).flags, 0u);
    EXPECT_EQ(t.has_fadt, 1u);
    EXPECT_EQ(t.pm_timer_port, 0x608u);
    EXPECT_EQ(t.pm_timer_bits, 32u);
    EXPECT_EQ(t.has_boot_flags, 1u);
    EXPECT_EQ(t.iapc_boot_flags, BOOT_LEGACY_DEVICES) << "no 8042 flag";
    EXPECT_EQ(t.has_hpet, 1u);
    EXPECT_EQ(t.hpet_address, 0xFED00000u);
    EXPECT_EQ(t.hpet_minimum_tick, 0x80u);
}

// What a case expects of the record: its problems exactly, and a few counts.
struct Expect {
    // Compared as a whole mask, so a problem bit too many fails just like a missing one.
    uint32_t problems;
    bool madt, fadt, hpet;
    uint32_t processors;
    uint32_t io_apics;
    uint32_t overrides;
};

struct SpoiltCase {
    const char* name;
    // Changes a fresh sound machine in place, before it is laid in memory.
    std::function<void(Machine&)> spoil;
    Expect expect;
};

const Expect WHOLE{0, true, true, true, 2, 1, 2};
// Only the "none found" bit: a pointer found but refused must add ACPI_BAD_ROOT_POINTER, which
// keeps the two outcomes apart.
const Expect NOTHING{ACPI_NO_ROOT_POINTER, false, false, false, 0, 0, 0};

Bytes many_processors(int n) {
    std::vector<Bytes> entries;
    for (int i = 0; i < n; ++i) entries.push_back(local_apic(uint8_t(i), uint8_t(i), 1));
    return madt(entries);
}

// Each row starts from sound_machine() and changes one thing, so the expected record is WHOLE less
// what that change costs. Where the reader has a second choice, the rejected table lists less than
// the other, so taking it by mistake would show in the counts.
const SpoiltCase SPOILT[] = {
    {"no tables at all", [](Machine& m) { m = Machine{}; m.root_pointer_at = BIOS_RSDP; }, NOTHING},
    {"root pointer checksum wrong", [](Machine& m) { m.root_pointer[8] ^= 1; },
     {ACPI_NO_ROOT_POINTER | ACPI_BAD_ROOT_POINTER, false, false, false, 0, 0, 0}},
    {"root pointer off a 16-byte boundary", [](Machine& m) { m.root_pointer_at += 4; }, NOTHING},
    {"root pointer handed over by the loader", [](Machine& m) { m.handed_over = true; }, WHOLE},
    {"handed-over copy shorter than its fields", [](Machine& m) {
         m.handed_over = true;
         // Twelve bytes still hold the signature but not the 20 bytes of the smallest pointer.
         // Memory has no pointer either, so nothing is found.
         m.root_pointer.resize(12);
     }, NOTHING},
    {"ACPI 2.0: the XSDT is used", [](Machine& m) {
         // The RSDT still lies in memory, but its address is given as 0, so the tables can be
         // reached through the XSDT alone.
         m.root_pointer = rsdp(2, 0, XSDT_AT);
         m.xsdt = root_table("XSDT", {FADT_AT, MADT_AT, HPET_AT}, 8);
     }, WHOLE},
    {"XSDT entry above 4 GiB ignored", [](Machine& m) {
         m.root_pointer = rsdp(2, 0, XSDT_AT);
         // The low 32 bits still point at the real HPET table: a reader that cut the address to 32
         // bits would find it and report a timer.
         m.xsdt = root_table("XSDT", {FADT_AT, MADT_AT, HPET_AT | (uint64_t(1) << 32)}, 8);
     }, {ACPI_TABLE_ABOVE_4GIB, true, true, false, 2, 1, 2}},
    {"extended checksum wrong: the RSDT instead", [](Machine& m) {
         m.root_pointer = rsdp(2, uint32_t(RSDT_AT), XSDT_AT);
         // Byte 32 is outside the first 20 bytes, so the short checksum still holds and the RSDT's
         // address remains usable.
         m.root_pointer[32] ^= 1;
         // A valid root table without entries: if it were used, the MADT, FADT and HPET would all
         // be missing.
         m.xsdt = root_table("XSDT", {}, 8);
     }, {ACPI_BAD_ROOT_POINTER, true, true, true, 2, 1, 2}},
    {"extended length past the structure", [](Machine& m) {
         m.root_pointer = rsdp(2, uint32_t(RSDT_AT), XSDT_AT);
         // Far more than the 36 bytes handed over, so the extended part is refused while the first
         // 20 bytes still lead to the RSDT.
         put32(m.root_pointer, 20, 0xFFFFFFF0);
         seal(m.root_pointer, 8, 0, 20);
         m.handed_over = true;
     }, {ACPI_BAD_ROOT_POINTER, true, true, true, 2, 1, 2}},
    {"XSDT checksum wrong: the RSDT instead", [](Machine& m) {
         m.root_pointer = rsdp(2, uint32_t(RSDT_AT), XSDT_AT);
         m.xsdt = root_table("XSDT", {MADT_AT}, 8);
         m.xsdt[20] ^= 1;
     }, {ACPI_TABLE_IGNORED, true, true, true, 2, 1, 2}},
    {"RSDT checksum wrong", [](Machine& m) { m.rsdt[10] ^= 1; },
     {ACPI_TABLE_IGNORED | ACPI_BAD_ROOT_TABLE, false, false, false, 0, 0, 0}},
    {"RSDT length past what is there", [](Machine& m) {
         // The table has 48 bytes and claims 52; the last four are not in memory.
         put32(m.rsdt, 4, uint32_t(m.rsdt.size() + 4));
         reseal(m.rsdt);
     }, {ACPI_TABLE_IGNORED | ACPI_BAD_ROOT_TABLE, false, false, false, 0, 0, 0}},
    {"RSDT length that overflows 32 bits", [](Machine& m) {
         // In 32 bits the end wraps round: 0x7FE0000 + 0xFFFFFFFF gives 0x7FDFFFF, just below the
         // start, which a simple comparison of the end would accept.
         put32(m.rsdt, 4, 0xFFFFFFFF);
         reseal(m.rsdt);
     }, {ACPI_TABLE_IGNORED | ACPI_BAD_ROOT_TABLE, false, false, false, 0, 0, 0}},
    {"RSDT shorter than its header", [](Machine& m) {
         // Subtracting the 36-byte header from 20 in unsigned arithmetic would give a huge count
         // of entries.
         put32(m.rsdt, 4, 20);
         reseal(m.rsdt);
     }, {ACPI_TABLE_IGNORED | ACPI_BAD_ROOT_TABLE, false, false, false, 0, 0, 0}},
    {"RSDT with a ragged last entry", [](Machine& m) {
         // Fourteen bytes of entries: three whole ones and a half. The half is dropped without a
         // problem bit.
         m.rsdt.push_back(0x10);
         m.rsdt.push_back(0x00);
         put32(m.rsdt, 4, uint32_t(m.rsdt.size()));
         reseal(m.rsdt);
     }, WHOLE},
    {"RSDT entry pointing at nothing", [](Machine& m) {
         // Nothing is laid at 1 MiB. The entry comes first, so the full counts show that the
         // reader goes on to the ones behind it.
         m.rsdt = root_table("RSDT", {0x100000, MADT_AT, FADT_AT, HPET_AT}, 4);
     }, {ACPI_TABLE_IGNORED, true, true, true, 2, 1, 2}},
    {"MADT checksum wrong", [](Machine& m) { m.madt[40] ^= 2; },
     {ACPI_TABLE_IGNORED, false, true, true, 0, 0, 0}},
    {"MADT truncated: length past what is there", [](Machine& m) { m.madt.resize(m.madt.size() - 6); },
     {ACPI_TABLE_IGNORED, false, true, true, 0, 0, 0}},
    {"MADT entry of length 0", [](Machine& m) {
         // Stepping on by a length of 0 would stay on the same entry for good. The walk ends
         // there: the processor before it is kept, the I/O APIC after it is not read.
         m.madt = madt({local_apic(0, 0, 1), Bytes{0, 0, 0, 0}, io_apic(0, 0xFEC00000, 0)});
     }, {ACPI_BAD_MADT_ENTRY, true, true, true, 1, 0, 0}},
    {"MADT entry running past the table", [](Machine& m) {
         Bytes cut = io_apic(0, 0xFEC00000, 0);
         // The entry's length byte still says 12 while only 6 bytes are left in the table.
         cut.resize(6);
         m.madt = madt({local_apic(0, 0, 1), cut});
     }, {ACPI_BAD_MADT_ENTRY, true, true, true, 1, 0, 0}},
    {"MADT entry too short for its fields is skipped", [](Machine& m) {
         // This one lies wholly in the table, but 8 bytes have no room for the interrupt base at
         // offset 8. Its length is still good for stepping over it, so the two entries behind it
         // are read.
         Bytes short_io{1, 8, 0, 0, 0, 0, 0xC0, 0xFE};
         m.madt = madt({short_io, local_apic(0, 0, 1), io_apic(0, 0xFEC00000, 0)});
     }, {ACPI_BAD_MADT_ENTRY, true, true, true, 1, 1, 0}},
    {"MADT with more processors than the record holds", [](Machine& m) {
         // The first ACPI_PROCESSORS_MAX entries are kept and the three beyond are only reported;
         // the table as a whole still counts as present.
         m.madt = many_processors(ACPI_PROCESSORS_MAX + 3);
     }, {ACPI_MADT_FULL, true, true, true, ACPI_PROCESSORS_MAX, 0, 0}},
    {"second MADT ignored", [](Machine& m) {
         // The same table listed twice must not double the counts: still two processors, and no
         // problem bit.
         m.rsdt = root_table("RSDT", {MADT_AT, FADT_AT, MADT_AT, HPET_AT}, 4);
     }, WHOLE},
    {"FADT checksum wrong", [](Machine& m) { m.fadt[100] ^= 1; },
     {ACPI_TABLE_IGNORED, true, false, true, 2, 1, 2}},
    {"HPET table too short", [](Machine& m) { m.hpet = table("HPET", 1, Bytes(8, 0)); },
     {ACPI_TABLE_IGNORED, true, true, false, 2, 1, 2}},
    {"HPET registers above 4 GiB", [](Machine& m) { m.hpet = hpet(uint64_t(1) << 36); },
     {ACPI_DEVICE_ABOVE_4GIB, true, true, false, 2, 1, 2}},
};

TEST(AcpiReader, SpoiltTablesAreIgnoredNeverTrusted) {
    for (const SpoiltCase& c : SPOILT) {
        SCOPED_TRACE(c.name);
        sim::power_on();
        Machine m = sound_machine();
        c.spoil(m);
        MachineTables t = read(m);
        EXPECT_EQ(t.problems, c.expect.problems);
        EXPECT_EQ(t.has_madt != 0, c.expect.madt);
        EXPECT_EQ(t.has_fadt != 0, c.expect.fadt);
        EXPECT_EQ(t.has_hpet != 0, c.expect.hpet);
        EXPECT_EQ(t.processor_count, c.expect.processors);
        EXPECT_EQ(t.io_apic_count, c.expect.io_apics);
        EXPECT_EQ(t.override_count, c.expect.overrides);
    }
}

TEST(AcpiReader, RootPointerInTheExtendedBiosDataArea) {
    sim::power_on();
    Machine m = sound_machine();
    // Used here only to keep lay() from placing the pointer; the reader is then called directly
    // without a copy, since read() would hand it over.
    m.handed_over = true;  // nothing in the BIOS's read-only area
    lay(m);
    // The BIOS keeps the area's real-mode segment in the word at 0x40E: 0x9F00 times 16 is
    // 0x9F000. It is placed after lay(), which clears memory.
    Bytes segment{0x00, 0x9F};  // EBDA at 0x9F000
    sim::place_physical_bytes(0x40E, segment.data(), 2);
    Bytes ebda(1024, 0);
    // Offset 0x30 keeps the pointer on a 16-byte boundary and inside the area's first KiB, where
    // it is searched for.
    std::copy(m.root_pointer.begin(), m.root_pointer.end(), ebda.begin() + 0x30);
    sim::place_physical_bytes(0x9F000, ebda.data(), uint32_t(ebda.size()));
    MachineTables t;
    read_acpi_tables(nullptr, 0, t);
    EXPECT_EQ(t.problems, 0u);
    EXPECT_EQ(t.rsdp_address, 0x9F030u);
    EXPECT_EQ(t.has_madt, 1u);
}

TEST(AcpiReader, ProcessorEntriesKeepTheirFlagsAndTheAddressOverride) {
    sim::power_on();
    Machine m = sound_machine();
    // A processor that is neither enabled nor able to come online is still recorded, with flags 0,
    // so the count is four. Uid and id differ in most entries, so swapping them would show.
    m.madt = madt({local_apic(0, 0, 1), local_apic(1, 2, 0), local_apic(2, 3, 2),
                   local_x2apic(300, 1, 7), local_apic_address_override(0xFEE10000)},
                  0);
    MachineTables t = read(m);
    EXPECT_EQ(t.problems, 0u);
    EXPECT_EQ(t.madt_flags, 0u) << "no PCAT_COMPAT";
    EXPECT_EQ(t.local_apic_address, 0xFEE10000u);
    ASSERT_EQ(t.processor_count, 4u);
    struct Want {
        uint32_t id, uid, flags;
    };
    const Want want[] = {{0, 0, PROCESSOR_ENABLED},
                         {2, 1, 0},
                         {3, 2, PROCESSOR_ONLINE_CAPABLE},
                         {300, 7, PROCESSOR_ENABLED | PROCESSOR_X2APIC}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.processors[i].apic_id, want[i].id) << i;
        EXPECT_EQ(t.processors[i].acpi_uid, want[i].uid) << i;
        EXPECT_EQ(t.processors[i].flags, want[i].flags) << i;
    }
    // The address at the MADT's start is still valid, so it stays in force when the override lies
    // above 4 GiB.
    m.madt = madt({local_apic_address_override(uint64_t(1) << 40)});
    t = read(m);
    EXPECT_EQ(t.problems, ACPI_DEVICE_ABOVE_4GIB);
    EXPECT_EQ(t.local_apic_address, 0xFEE00000u) << "an unreachable override is not taken";
}

TEST(AcpiReader, FadtFieldsOnlyWhereTheTableHoldsThem) {
    struct Case {
        const char* name;
        uint8_t revision;
        size_t length;
        uint32_t flags;
        uint32_t want_bits;
        bool want_boot_flags;
    };
    // The first case has room for the boot flags at 109, yet revision 1 does not define them, so
    // they must be reported absent. The third has the revision but ends at 110, one byte short of
    // them.
    const Case cases[] = {
        {"ACPI 1.0, 24-bit timer", 1, 116, 0, 24, false},
        {"ACPI 2.0, 32-bit timer, flags", 3, 244, 1 << 8, 32, true},
        {"revision 3 cut before the flags", 3, 110, 0, 24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::power_on();
        Machine m = sound_machine();
        // Both boot flags are passed in each case, so a zero in the record comes from the reader
        // or the table's length, not from the input.
        m.fadt = fadt(c.revision, c.length, 0xB008, c.flags, BOOT_8042 | BOOT_VGA_NOT_PRESENT);
        MachineTables t = read(m);
        EXPECT_EQ(t.problems, 0u);
        EXPECT_EQ(t.pm_timer_port, 0xB008u);
        EXPECT_EQ(t.pm_timer_bits, c.want_bits);
        EXPECT_EQ(t.has_boot_flags != 0, c.want_boot_flags);
        EXPECT_EQ(t.iapc_boot_flags, c.want_boot_flags ? BOOT_8042 | BOOT_VGA_NOT_PRESENT : 0u);
    }
}

}  // namespace
