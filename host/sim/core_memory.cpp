// The core's globals lie in two ranges of their own (host/sim/core_memory.ld):
// its initialised data, kept here as the executable holds it before anything
// runs, and its zero-initialised data. No global of the core has a
// constructor (the PC's linker script refuses one), so the two ranges are
// its whole state and the kept bytes are its power-on values.
#include "host/sim/core_memory.h"

#include <cstdlib>
#include <cstring>

extern "C" {
extern char core_data_start[], core_data_end[];
extern char core_bss_start[], core_bss_end[];
}

namespace {

struct PowerOnData {
    char* bytes;
    size_t size;
    PowerOnData() : size(size_t(core_data_end - core_data_start)) {
        bytes = static_cast<char*>(std::malloc(size ? size : 1));
        if (bytes == nullptr) std::abort();
        std::memcpy(bytes, core_data_start, size);
    }
};

// Taken while the program starts, before main and before any test has run
// core code.
const PowerOnData power_on_data;

}  // namespace

namespace sim {

void reset_core_memory() {
    std::memcpy(core_data_start, power_on_data.bytes, power_on_data.size);
    std::memset(core_bss_start, 0, size_t(core_bss_end - core_bss_start));
}

}  // namespace sim
