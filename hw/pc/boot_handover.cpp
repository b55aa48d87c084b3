// The entry's call: what the loader passed, into boot_record.
#include "hw/boot_record.h"
#include "hw/physical_memory.h"

extern "C" void record_boot_handover(uint32_t magic, uint32_t info_address) {
    read_handover(magic, info_address, physical_bytes, boot_record);
}
