#include "hw/mp_table.h"

#include "hw/acpi_parts.h"
#include "hw/physical_memory.h"

MpTable mp_table;

namespace {
constexpr char FLOATING_POINTER_SIGNATURE[] = "_MP_";
constexpr uint32_t FLOATING_POINTER_UNIT = 16;    // its length counts 16-byte units
constexpr uint32_t FLOATING_POINTER_TABLE_OFFSET = 4;
constexpr uint32_t FLOATING_POINTER_LENGTH_OFFSET = 8;
constexpr uint32_t FLOATING_POINTER_FEATURE1_OFFSET = 11;  // not 0: a default configuration, no table

constexpr char TABLE_SIGNATURE[] = "PCMP";
constexpr uint32_t TABLE_HEADER_BYTES = 44;
constexpr uint32_t TABLE_LENGTH_OFFSET = 4;
constexpr uint32_t TABLE_ENTRY_COUNT_OFFSET = 34;
constexpr uint32_t TABLE_LOCAL_APIC_OFFSET = 36;
constexpr uint32_t TABLE_BYTES_MAX = 65535;  // the length is a 16-bit field

// Entries: a processor is 20 bytes, every other kind 8.
constexpr uint8_t ENTRY_PROCESSOR = 0;
constexpr uint8_t ENTRY_LAST_KNOWN = 4;  // bus, I/O APIC, I/O and local interrupt
constexpr uint32_t PROCESSOR_ENTRY_BYTES = 20;
constexpr uint32_t OTHER_ENTRY_BYTES = 8;
constexpr uint32_t PROCESSOR_APIC_ID_OFFSET = 1;
constexpr uint32_t PROCESSOR_FLAGS_OFFSET = 3;
constexpr uint8_t PROCESSOR_FLAG_ENABLED = 1 << 0;

// A default configuration has two processors, APIC IDs 0 and 1.
constexpr uint32_t DEFAULT_CONFIGURATION_PROCESSORS = 2;
constexpr uint32_t DEFAULT_LOCAL_APIC_ADDRESS = 0xFEE00000;

// Where a BIOS leaves the floating pointer: the first KiB of the EBDA, the
// last KiB of base memory (its size in KiB at 0x413), the BIOS's ROM.
constexpr uint64_t BASE_MEMORY_KIB_POINTER = 0x413;
constexpr uint64_t BIOS_AREA_START = 0xF0000;
constexpr uint32_t BIOS_AREA_BYTES = 0x10000;

// The floating pointer's bytes in [start, start + length), or null.
const uint8_t* find_floating_pointer(uint64_t start, uint32_t length) {
    const uint8_t* area = physical_bytes(start, length);
    if (area == nullptr) return nullptr;
    for (uint32_t at = 0; at + FLOATING_POINTER_UNIT <= length; at += FLOATING_POINTER_UNIT) {
        const uint8_t* p = area + at;
        if (!has_signature(p, FLOATING_POINTER_SIGNATURE, 4)) continue;
        const uint32_t bytes = p[FLOATING_POINTER_LENGTH_OFFSET] * FLOATING_POINTER_UNIT;
        if (bytes == FLOATING_POINTER_UNIT && checksum_is_zero(p, bytes)) return p;
    }
    return nullptr;
}

// A segment or size read from the BIOS data area is trusted only where it
// names a plausible place.
const uint8_t* find_in_base_memory(uint64_t start) {
    if (!plausible_base_memory_area(start)) return nullptr;
    return find_floating_pointer(start, BASE_MEMORY_SEARCH_BYTES);
}

const uint8_t* find_anywhere() {
    const uint8_t* found = find_in_base_memory(named_ebda_start());
    if (found == nullptr) {
        const uint8_t* kib = physical_bytes(BASE_MEMORY_KIB_POINTER, 2);
        if (kib != nullptr && read_le16(kib) > 0) found = find_in_base_memory((uint64_t(read_le16(kib)) - 1) * 1024);
    }
    return found != nullptr ? found : find_floating_pointer(BIOS_AREA_START, BIOS_AREA_BYTES);
}

void add_processor(MpTable& table, uint32_t apic_id, uint32_t flags) {
    if (table.processor_count >= ACPI_PROCESSORS_MAX) return;
    table.processors[table.processor_count++] = {apic_id, 0, flags};
}

// The configuration table at `address`: header, then its entries, each
// within the length the header gives.
bool read_configuration(uint64_t address, MpTable& table) {
    const uint8_t* header = physical_bytes(address, TABLE_HEADER_BYTES);
    if (header == nullptr || !has_signature(header, TABLE_SIGNATURE, 4)) return false;
    const uint32_t length = read_le16(header + TABLE_LENGTH_OFFSET);
    if (length < TABLE_HEADER_BYTES || length > TABLE_BYTES_MAX) return false;
    const uint8_t* bytes = physical_bytes(address, length);
    if (bytes == nullptr || !checksum_is_zero(bytes, length)) return false;
    table.local_apic_address = read_le32(bytes + TABLE_LOCAL_APIC_OFFSET);
    const uint32_t entries = read_le16(bytes + TABLE_ENTRY_COUNT_OFFSET);
    uint32_t at = TABLE_HEADER_BYTES;
    for (uint32_t i = 0; i < entries && at < length; ++i) {
        const uint8_t type = bytes[at];
        if (type > ENTRY_LAST_KNOWN) break;  // an entry of unknown length: the rest is unreadable
        const uint32_t size = type == ENTRY_PROCESSOR ? PROCESSOR_ENTRY_BYTES : OTHER_ENTRY_BYTES;
        if (at + size > length) break;
        if (type == ENTRY_PROCESSOR) {
            const bool enabled = (bytes[at + PROCESSOR_FLAGS_OFFSET] & PROCESSOR_FLAG_ENABLED) != 0;
            add_processor(table, bytes[at + PROCESSOR_APIC_ID_OFFSET], enabled ? PROCESSOR_ENABLED : 0);
        }
        at += size;
    }
    return true;
}
}  // namespace

void read_mp_table(MpTable& table) {
    table = MpTable{};
    const uint8_t* pointer = find_anywhere();
    if (pointer == nullptr) return;
    const uint8_t configuration = pointer[FLOATING_POINTER_FEATURE1_OFFSET];
    if (configuration != 0) {
        table.default_configuration = configuration;
        table.local_apic_address = DEFAULT_LOCAL_APIC_ADDRESS;
        for (uint32_t id = 0; id < DEFAULT_CONFIGURATION_PROCESSORS; ++id) add_processor(table, id, PROCESSOR_ENABLED);
        table.found = 1;
        return;
    }
    table.found = read_configuration(read_le32(pointer + FLOATING_POINTER_TABLE_OFFSET), table) ? 1 : 0;
    if (table.found == 0) table.processor_count = 0;
}
