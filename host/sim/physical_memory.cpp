#include "host/sim/physical_memory.h"

#include "hw/physical_memory.h"

namespace sim {

namespace {
// Enough for a machine's tables and the BIOS areas a test scans.
constexpr uint32_t PHYSICAL_BYTES_MAX = 256 * 1024;

struct Region {
    uint64_t address;
    uint32_t length;
    uint32_t offset;  // into the store
};

uint8_t store[PHYSICAL_BYTES_MAX];
uint32_t store_used;
Region regions[PHYSICAL_REGIONS_MAX];
int region_count;
}  // namespace

void place_physical_bytes(uint64_t address, const uint8_t* bytes, uint32_t length) {
    // A fixture that does not fit is a fault in the test, not in the core.
    if (region_count == PHYSICAL_REGIONS_MAX || length > PHYSICAL_BYTES_MAX - store_used) {
        __builtin_trap();
    }
    regions[region_count++] = Region{address, length, store_used};
    __builtin_memcpy(store + store_used, bytes, length);
    store_used += length;
}

void clear_physical_memory() {
    region_count = 0;
    store_used = 0;
}

}  // namespace sim

const uint8_t* physical_bytes(uint64_t address, uint32_t length) {
    for (int i = 0; i < sim::region_count; ++i) {
        const sim::Region& r = sim::regions[i];
        if (address >= r.address && address - r.address <= r.length &&
            length <= r.length - (address - r.address)) {
            return sim::store + r.offset + (address - r.address);
        }
    }
    return nullptr;
}
