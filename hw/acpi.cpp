// The root of the ACPI tables: the RSDP, the RSDT or XSDT it names, and the
// tables listed there that the machine layer reads (MADT, FADT, HPET).
#include "hw/acpi.h"

#include "hw/acpi_parts.h"
#include "hw/boot_record.h"
#include "hw/physical_memory.h"

MachineTables machine_tables;

namespace {
constexpr char ROOT_POINTER_SIGNATURE[] = "RSD PTR ";
constexpr uint32_t SIGNATURE_BYTES = 4;
constexpr uint32_t ROOT_POINTER_V1_BYTES = 20;  // ACPI 1.0: checksum over these
constexpr uint32_t ROOT_POINTER_V2_BYTES = 36;  // ACPI 2.0 and later: the extended checksum over these
constexpr uint32_t RSDP_REVISION_OFFSET = 15;
constexpr uint32_t RSDP_RSDT_OFFSET = 16;
constexpr uint32_t RSDP_LENGTH_OFFSET = 20;
constexpr uint32_t RSDP_XSDT_OFFSET = 24;
constexpr uint32_t RSDP_XSDT_REVISION = 2;

// Where a BIOS leaves the RSDP: the first KiB of the extended BIOS data
// area, and the BIOS's read-only area.
constexpr uint64_t BIOS_AREA_START = 0xE0000;
constexpr uint32_t BIOS_AREA_BYTES = 0x20000;
constexpr uint32_t ROOT_POINTER_ALIGNMENT = 16;

// A table longer than this is taken for garbage: the largest a machine
// layer reads, a MADT of a few thousand processors, is far below it.
constexpr uint32_t ACPI_TABLE_BYTES_MAX = 1024 * 1024;
constexpr uint64_t ADDRESS_LIMIT = uint64_t(1) << 32;

constexpr uint32_t RSDT_ENTRY_BYTES = 4;
constexpr uint32_t XSDT_ENTRY_BYTES = 8;

struct RootPointer {
    uint32_t revision;
    uint32_t rsdt;
    uint64_t xsdt;  // 0 when the extended part is missing or fails its checksum
};

// Whether `bytes` (`available` of them readable) hold a valid RSDP.
bool read_root_pointer(const uint8_t* bytes, uint32_t available, RootPointer& pointer, MachineTables& tables) {
    if (available < ROOT_POINTER_V1_BYTES || !has_signature(bytes, ROOT_POINTER_SIGNATURE, 8)) return false;
    if (!checksum_is_zero(bytes, ROOT_POINTER_V1_BYTES)) {
        tables.problems |= ACPI_BAD_ROOT_POINTER;
        return false;
    }
    pointer.revision = bytes[RSDP_REVISION_OFFSET];
    pointer.rsdt = read_le32(bytes + RSDP_RSDT_OFFSET);
    pointer.xsdt = 0;
    if (pointer.revision >= RSDP_XSDT_REVISION) {
        // The XSDT is trusted only under the extended checksum, over the
        // length the structure gives, which must lie within what was read.
        uint32_t length = available >= ROOT_POINTER_V2_BYTES ? read_le32(bytes + RSDP_LENGTH_OFFSET) : 0;
        if (length >= ROOT_POINTER_V2_BYTES && length <= available && checksum_is_zero(bytes, length)) {
            pointer.xsdt = read_le64(bytes + RSDP_XSDT_OFFSET);
        } else {
            tables.problems |= ACPI_BAD_ROOT_POINTER;
        }
    }
    return true;
}

// The first valid RSDP on a 16-byte boundary in the region, if any.
bool scan_for_root_pointer(uint64_t start, uint32_t length, RootPointer& pointer, MachineTables& tables) {
    const uint8_t* area = physical_bytes(start, length);
    if (area == nullptr) return false;
    for (uint32_t offset = 0; offset + ROOT_POINTER_V1_BYTES <= length; offset += ROOT_POINTER_ALIGNMENT) {
        if (read_root_pointer(area + offset, length - offset, pointer, tables)) {
            tables.rsdp_address = uint32_t(start + offset);
            return true;
        }
    }
    return false;
}

bool find_root_pointer_in_bios_areas(RootPointer& pointer, MachineTables& tables) {
    const uint64_t ebda = named_ebda_start();
    if (plausible_base_memory_area(ebda) && scan_for_root_pointer(ebda, BASE_MEMORY_SEARCH_BYTES, pointer, tables)) {
        return true;
    }
    return scan_for_root_pointer(BIOS_AREA_START, BIOS_AREA_BYTES, pointer, tables);
}

void read_listed_table(uint64_t address, MachineTables& tables) {
    if (address == 0) return;
    if (address >= ADDRESS_LIMIT) {
        tables.problems |= ACPI_TABLE_ABOVE_4GIB;
        return;
    }
    const uint8_t* header = physical_bytes(address, SIGNATURE_BYTES);
    if (header == nullptr) {
        tables.problems |= ACPI_TABLE_IGNORED;
        ++tables.tables_ignored;
        return;
    }
    // The first of each kind counts; the machine has one of each.
    if (has_signature(header, "APIC", SIGNATURE_BYTES) && !tables.has_madt) {
        read_madt(read_acpi_table(address, tables), tables);
    } else if (has_signature(header, "FACP", SIGNATURE_BYTES) && !tables.has_fadt) {
        read_fadt(read_acpi_table(address, tables), tables);
    } else if (has_signature(header, "HPET", SIGNATURE_BYTES) && !tables.has_hpet) {
        read_hpet_table(read_acpi_table(address, tables), tables);
    }
}

// The RSDT (4-byte entries) or XSDT (8-byte entries) at `address`; false
// when it cannot be trusted.
bool read_root_table(uint64_t address, const char* signature, uint32_t entry_bytes, MachineTables& tables) {
    if (address == 0 || address >= ADDRESS_LIMIT) return false;
    AcpiTable root = read_acpi_table(address, tables);
    if (root.bytes == nullptr || !has_signature(root.bytes, signature, SIGNATURE_BYTES)) return false;
    tables.root_table_address = uint32_t(address);
    tables.root_is_xsdt = entry_bytes == XSDT_ENTRY_BYTES;
    // Whole entries only: a ragged tail is not an entry.
    uint32_t entries = (root.length - ACPI_HEADER_BYTES) / entry_bytes;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* entry = root.bytes + ACPI_HEADER_BYTES + i * entry_bytes;
        read_listed_table(entry_bytes == XSDT_ENTRY_BYTES ? read_le64(entry) : read_le32(entry), tables);
    }
    return true;
}
}  // namespace

uint64_t named_ebda_start() {
    constexpr uint64_t EBDA_SEGMENT_POINTER = 0x40E;
    const uint8_t* segment = physical_bytes(EBDA_SEGMENT_POINTER, 2);
    return segment != nullptr ? uint64_t(read_le16(segment)) << 4 : 0;
}

AcpiTable read_acpi_table(uint64_t address, MachineTables& tables) {
    const uint8_t* header = physical_bytes(address, ACPI_HEADER_BYTES);
    if (header != nullptr) {
        uint32_t length = read_le32(header + ACPI_LENGTH_OFFSET);
        if (length >= ACPI_HEADER_BYTES && length <= ACPI_TABLE_BYTES_MAX) {
            const uint8_t* whole = physical_bytes(address, length);
            if (whole != nullptr && checksum_is_zero(whole, length)) return AcpiTable{whole, length};
        }
    }
    tables.problems |= ACPI_TABLE_IGNORED;
    ++tables.tables_ignored;
    return AcpiTable{nullptr, 0};
}

void read_acpi_tables(const uint8_t* root_pointer, uint32_t root_pointer_bytes, MachineTables& tables) {
    tables = MachineTables{};
    RootPointer pointer{};
    bool found = root_pointer != nullptr && root_pointer_bytes > 0
                     ? read_root_pointer(root_pointer, root_pointer_bytes, pointer, tables)
                     : find_root_pointer_in_bios_areas(pointer, tables);
    if (!found) {
        tables.problems |= ACPI_NO_ROOT_POINTER;
        return;
    }
    tables.acpi_revision = pointer.revision;
    if (pointer.xsdt >= ADDRESS_LIMIT) tables.problems |= ACPI_TABLE_ABOVE_4GIB;
    // The XSDT where there is one, else the RSDT; a bad XSDT falls back.
    if (read_root_table(pointer.xsdt, "XSDT", XSDT_ENTRY_BYTES, tables)) return;
    if (read_root_table(pointer.rsdt, "RSDT", RSDT_ENTRY_BYTES, tables)) return;
    tables.problems |= ACPI_BAD_ROOT_TABLE;
}

// The loader's copy of the RSDP where it gave one (a UEFI boot, GRUB's
// Multiboot2), else the BIOS's areas.
void read_machine_tables() {
    read_acpi_tables(boot_record.rsdp_bytes != 0 ? boot_record.rsdp : nullptr, boot_record.rsdp_bytes,
                     machine_tables);
}

AcpiOverride isa_interrupt_route(const MachineTables& tables, uint32_t isa_irq) {
    for (uint32_t i = 0; i < tables.override_count; ++i) {
        if (tables.overrides[i].isa_irq == isa_irq) return tables.overrides[i];
    }
    return AcpiOverride{isa_irq, isa_irq, 0};
}
