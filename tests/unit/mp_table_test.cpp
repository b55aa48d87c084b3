// The MultiProcessor table reader on laid-out memory: where a BIOS leaves
// the floating pointer, the processors of a sound table, the default
// configurations, and spoilt structures taken for absent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/sim/harness.h"
#include "host/sim/physical_memory.h"
#include "hw/mp_table.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t TABLE_AT = 0x9FC40;
constexpr uint64_t EBDA_AT = 0x9FC00;  // segment 0x9FC0
constexpr uint64_t BIOS_AREA = 0xF0000;

void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}
void seal(Bytes& b, size_t checksum_at) {
    uint8_t sum = 0;
    for (uint8_t byte : b) sum = uint8_t(sum + byte);
    b[checksum_at] = uint8_t(b[checksum_at] - sum);
}

Bytes floating_pointer(uint32_t table, uint8_t default_configuration = 0) {
    Bytes p(16, 0);
    std::memcpy(p.data(), "_MP_", 4);
    put32(p, 4, table);
    p[8] = 1;  // one 16-byte unit
    p[9] = 4;  // revision 1.4
    p[11] = default_configuration;
    seal(p, 10);
    return p;
}

Bytes processor(uint8_t apic_id, uint8_t flags) {
    Bytes e(20, 0);
    e[0] = 0;
    e[1] = apic_id;
    e[2] = 0x14;  // APIC version
    e[3] = flags;
    return e;
}
Bytes bus(uint8_t id) {
    Bytes e(8, 0);
    e[0] = 1;
    e[1] = id;
    std::memcpy(e.data() + 2, "ISA   ", 6);
    return e;
}

// A configuration table with these entries; count and length as given, or
// as the entries make them.
Bytes configuration(const std::vector<Bytes>& entries, int count = -1, int length = -1) {
    Bytes t(44, 0);
    std::memcpy(t.data(), "PCMP", 4);
    t[6] = 4;
    put32(t, 36, 0xFEE00000);
    for (const Bytes& e : entries) t.insert(t.end(), e.begin(), e.end());
    put16(t, 4, length < 0 ? uint32_t(t.size()) : uint32_t(length));
    put16(t, 34, count < 0 ? uint32_t(entries.size()) : uint32_t(count));
    seal(t, 7);
    return t;
}

enum class Where { EBDA, BASE_MEMORY_TOP, BIOS_AREA };

// The BIOS data area, the pointer where it is to be found, the table.
MpTable read(const Bytes& pointer, Where where, const Bytes& table) {
    sim::power_on();
    sim::clear_physical_memory();
    Bytes bda(0x20, 0);  // 0x400..0x41F
    put16(bda, 0x0E, where == Where::EBDA ? uint32_t(EBDA_AT >> 4) : 0);
    // KiB of base memory: the EBDA's KiB taken off, or the last KiB at 0x9FC00.
    put16(bda, 0x13, where == Where::EBDA ? 639 : 640);
    sim::place_physical_bytes(0x400, bda.data(), uint32_t(bda.size()));
    Bytes low(0x400, 0);
    if (where != Where::BIOS_AREA) std::copy(pointer.begin(), pointer.end(), low.begin() + 0x10);
    if (!table.empty()) std::copy(table.begin(), table.end(), low.begin() + (TABLE_AT - EBDA_AT));
    sim::place_physical_bytes(EBDA_AT, low.data(), uint32_t(low.size()));
    Bytes rom(0x10000, 0);
    if (where == Where::BIOS_AREA) std::copy(pointer.begin(), pointer.end(), rom.begin() + 0xF5A0);
    sim::place_physical_bytes(BIOS_AREA, rom.data(), uint32_t(rom.size()));
    MpTable t;
    read_mp_table(t);
    return t;
}

std::vector<uint32_t> ids_of(const MpTable& t, uint32_t flags) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < t.processor_count; ++i) {
        if (t.processors[i].flags == flags) ids.push_back(t.processors[i].apic_id);
    }
    return ids;
}

const std::vector<Bytes> FOUR_PROCESSORS = {processor(0, 3), bus(0), processor(1, 1), processor(6, 1),
                                           processor(2, 0)};

TEST(MpTable, FoundWhereABiosLeavesIt) {
    const Where places[] = {Where::EBDA, Where::BASE_MEMORY_TOP, Where::BIOS_AREA};
    for (Where where : places) {
        MpTable t = read(floating_pointer(uint32_t(TABLE_AT)), where, configuration(FOUR_PROCESSORS));
        EXPECT_EQ(t.found, 1u) << int(where);
        EXPECT_EQ(t.local_apic_address, 0xFEE00000u);
        EXPECT_EQ(ids_of(t, PROCESSOR_ENABLED), (std::vector<uint32_t>{0, 1, 6})) << int(where);
        EXPECT_EQ(ids_of(t, 0), std::vector<uint32_t>{2}) << "the disabled one is listed as such";
    }
}

TEST(MpTable, DefaultConfigurationHasTwoProcessors) {
    MpTable t = read(floating_pointer(0, 5), Where::BIOS_AREA, {});
    EXPECT_EQ(t.found, 1u);
    EXPECT_EQ(t.default_configuration, 5u);
    EXPECT_EQ(ids_of(t, PROCESSOR_ENABLED), (std::vector<uint32_t>{0, 1}));
}

struct SpoiltCase {
    const char* what;
    Bytes pointer, table;
    uint32_t found, processors;
};

TEST(MpTable, SpoiltStructuresAreNeverTrusted) {
    Bytes bad_pointer = floating_pointer(uint32_t(TABLE_AT));
    bad_pointer[12] ^= 1;  // checksum fails
    Bytes bad_table = configuration(FOUR_PROCESSORS);
    bad_table[50] ^= 1;
    Bytes unknown = configuration({processor(0, 3), Bytes{9, 0, 0, 0, 0, 0, 0, 0}, processor(1, 1)});
    const SpoiltCase cases[] = {
        {"no pointer", {}, configuration(FOUR_PROCESSORS), 0, 0},
        {"pointer's checksum", bad_pointer, configuration(FOUR_PROCESSORS), 0, 0},
        {"table's checksum", floating_pointer(uint32_t(TABLE_AT)), bad_table, 0, 0},
        {"no table where it points", floating_pointer(0x12345670), {}, 0, 0},
        {"length past the memory there", floating_pointer(uint32_t(TABLE_AT)), configuration(FOUR_PROCESSORS, -1, 0x1000), 0, 0},
        {"length below the header", floating_pointer(uint32_t(TABLE_AT)), configuration(FOUR_PROCESSORS, -1, 40), 0, 0},
        // A count beyond the length reads only what the length holds.
        {"count past the length", floating_pointer(uint32_t(TABLE_AT)), configuration(FOUR_PROCESSORS, 200), 1, 4},
        // After an entry of unknown kind nothing more can be read.
        {"entry of unknown kind", floating_pointer(uint32_t(TABLE_AT)), unknown, 1, 1},
    };
    for (const SpoiltCase& c : cases) {
        MpTable t = read(c.pointer, Where::EBDA, c.table);
        EXPECT_EQ(t.found, c.found) << c.what;
        EXPECT_EQ(t.processor_count, c.processors) << c.what;
    }
}

}  // namespace
