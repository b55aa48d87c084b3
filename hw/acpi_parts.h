// What the ACPI reader's files and the MultiProcessor table's reader
// share: little-endian fields at any byte offset (the tables are packed,
// their fields unaligned), the checksum, where a BIOS leaves its root
// structures, and the common table header.
#pragma once
#include <stdint.h>

#include "hw/machine_tables.h"

constexpr uint32_t ACPI_HEADER_BYTES = 36;  // signature, length, revision, checksum, OEM fields
constexpr uint32_t ACPI_LENGTH_OFFSET = 4;
constexpr uint32_t ACPI_REVISION_OFFSET = 8;

// A table read whole and checked: its bytes and its length from the header.
struct AcpiTable {
    const uint8_t* bytes;  // null when there is none
    uint32_t length;
};

inline uint32_t read_le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t read_le32(const uint8_t* p) { return read_le16(p) | read_le16(p + 2) << 16; }
inline uint64_t read_le64(const uint8_t* p) { return uint64_t(read_le32(p)) | uint64_t(read_le32(p + 4)) << 32; }

// The bytes of a valid structure add up to 0 modulo 256.
inline bool checksum_is_zero(const uint8_t* bytes, uint32_t length) {
    uint8_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum = uint8_t(sum + bytes[i]);
    return sum == 0;
}

inline bool has_signature(const uint8_t* bytes, const char* signature, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        if (bytes[i] != uint8_t(signature[i])) return false;
    }
    return true;
}

// The BIOS's first KiB of base memory from `start` up, where both the
// ACPI and the MultiProcessor root structures may lie: the area must fall
// below 640 KiB and at or above 512 KiB (the EBDA's place), else, as a
// value read from the BIOS data area that is not to be trusted, nothing.
constexpr uint32_t BASE_MEMORY_SEARCH_BYTES = 1024;
constexpr uint64_t BASE_MEMORY_LOWEST = 0x80000;
constexpr uint64_t BASE_MEMORY_HIGHEST = 0xA0000;
inline bool plausible_base_memory_area(uint64_t start) {
    return start >= BASE_MEMORY_LOWEST && start + BASE_MEMORY_SEARCH_BYTES <= BASE_MEMORY_HIGHEST;
}
// The extended BIOS data area's start, as the real-mode segment at 0x40E
// of the BIOS data area names it (0 where it cannot be read).
uint64_t named_ebda_start();

// The table at `address`: first its header alone, then, its length checked
// against the header and a bound, the whole table, which must add up to 0.
// A table that fails is noted in `tables` and not returned.
AcpiTable read_acpi_table(uint64_t address, MachineTables& tables);

void read_madt(AcpiTable madt, MachineTables& tables);
void read_fadt(AcpiTable fadt, MachineTables& tables);
void read_hpet_table(AcpiTable hpet, MachineTables& tables);
