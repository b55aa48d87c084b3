// The MADT: the interrupt controllers. After the local APIC address and the
// flags, a list of entries, each a type byte and a length byte; an entry is
// read only when its length holds its fields and it ends within the table.
#include "hw/acpi_parts.h"

namespace {
constexpr uint32_t LOCAL_APIC_ADDRESS_OFFSET = 36;
constexpr uint32_t FLAGS_OFFSET = 40;
constexpr uint32_t FIRST_ENTRY_OFFSET = 44;
constexpr uint32_t ENTRY_HEADER_BYTES = 2;  // type, length
constexpr uint64_t ADDRESS_LIMIT = uint64_t(1) << 32;

// Entry types and the length each needs for its fields.
constexpr uint32_t ENTRY_LOCAL_APIC = 0;            // uid, APIC ID, flags
constexpr uint32_t LOCAL_APIC_BYTES = 8;
constexpr uint32_t ENTRY_IO_APIC = 1;               // ID, reserved, address, GSI base
constexpr uint32_t IO_APIC_BYTES = 12;
constexpr uint32_t ENTRY_SOURCE_OVERRIDE = 2;       // bus, source, GSI, flags
constexpr uint32_t SOURCE_OVERRIDE_BYTES = 10;
constexpr uint32_t ENTRY_LOCAL_APIC_ADDRESS = 5;    // reserved, 64-bit address
constexpr uint32_t LOCAL_APIC_ADDRESS_BYTES = 12;
constexpr uint32_t ENTRY_LOCAL_X2APIC = 9;          // reserved, x2APIC ID, flags, uid
constexpr uint32_t LOCAL_X2APIC_BYTES = 16;

constexpr uint32_t PROCESSOR_FLAG_BITS = PROCESSOR_ENABLED | PROCESSOR_ONLINE_CAPABLE;
constexpr uint32_t ISA_BUS = 0;
constexpr uint32_t INTI_FLAG_BITS = INTI_POLARITY_MASK | INTI_TRIGGER_MASK;

uint32_t minimum_length(uint32_t type) {
    switch (type) {
        case ENTRY_LOCAL_APIC: return LOCAL_APIC_BYTES;
        case ENTRY_IO_APIC: return IO_APIC_BYTES;
        case ENTRY_SOURCE_OVERRIDE: return SOURCE_OVERRIDE_BYTES;
        case ENTRY_LOCAL_APIC_ADDRESS: return LOCAL_APIC_ADDRESS_BYTES;
        case ENTRY_LOCAL_X2APIC: return LOCAL_X2APIC_BYTES;
        default: return ENTRY_HEADER_BYTES;  // not read
    }
}

void add_processor(MachineTables& tables, uint32_t apic_id, uint32_t uid, uint32_t flags) {
    if (tables.processor_count == ACPI_PROCESSORS_MAX) {
        tables.problems |= ACPI_MADT_FULL;
        return;
    }
    tables.processors[tables.processor_count++] = AcpiProcessor{apic_id, uid, flags};
}

void read_entry(const uint8_t* entry, MachineTables& tables) {
    switch (entry[0]) {
        case ENTRY_LOCAL_APIC:
            add_processor(tables, entry[3], entry[2], read_le32(entry + 4) & PROCESSOR_FLAG_BITS);
            break;
        case ENTRY_LOCAL_X2APIC:
            add_processor(tables, read_le32(entry + 4), read_le32(entry + 12),
                          (read_le32(entry + 8) & PROCESSOR_FLAG_BITS) | PROCESSOR_X2APIC);
            break;
        case ENTRY_IO_APIC:
            if (tables.io_apic_count == ACPI_IO_APICS_MAX) {
                tables.problems |= ACPI_MADT_FULL;
                break;
            }
            tables.io_apics[tables.io_apic_count++] =
                AcpiIoApic{entry[2], read_le32(entry + 4), read_le32(entry + 8)};
            break;
        case ENTRY_SOURCE_OVERRIDE:
            if (entry[2] != ISA_BUS) break;
            if (tables.override_count == ACPI_OVERRIDES_MAX) {
                tables.problems |= ACPI_MADT_FULL;
                break;
            }
            tables.overrides[tables.override_count++] =
                AcpiOverride{entry[3], read_le32(entry + 4), read_le16(entry + 8) & INTI_FLAG_BITS};
            break;
        case ENTRY_LOCAL_APIC_ADDRESS: {
            uint64_t address = read_le64(entry + 4);
            if (address < ADDRESS_LIMIT) {
                tables.local_apic_address = uint32_t(address);
            } else {
                tables.problems |= ACPI_DEVICE_ABOVE_4GIB;
            }
            break;
        }
        default: break;
    }
}
}  // namespace

void read_madt(AcpiTable madt, MachineTables& tables) {
    if (madt.bytes == nullptr || madt.length < FIRST_ENTRY_OFFSET) {
        if (madt.bytes != nullptr) tables.problems |= ACPI_BAD_MADT_ENTRY;
        return;
    }
    tables.has_madt = 1;
    tables.local_apic_address = read_le32(madt.bytes + LOCAL_APIC_ADDRESS_OFFSET);
    tables.madt_flags = read_le32(madt.bytes + FLAGS_OFFSET) & MADT_PCAT_COMPAT;
    uint32_t offset = FIRST_ENTRY_OFFSET;
    while (madt.length - offset >= ENTRY_HEADER_BYTES) {
        const uint8_t* entry = madt.bytes + offset;
        uint32_t length = entry[1];
        // A length of 0 or 1 would never move on, and one past the end
        // reads what is not the table: the rest cannot be found.
        if (length < ENTRY_HEADER_BYTES || length > madt.length - offset) {
            tables.problems |= ACPI_BAD_MADT_ENTRY;
            return;
        }
        if (length < minimum_length(entry[0])) {
            tables.problems |= ACPI_BAD_MADT_ENTRY;  // too short for its fields: skipped
        } else {
            read_entry(entry, tables);
        }
        offset += length;
    }
    if (madt.length != offset) tables.problems |= ACPI_BAD_MADT_ENTRY;  // a ragged last byte
}
