#include "hw/random.h"

#include "hw/ports.h"

uint32_t random_state;

namespace {
constexpr uint32_t RANDOM_START = 0x12346969;
constexpr uint32_t CMOS_INDEX = 0x70;
constexpr uint32_t CMOS_DATA = 0x71;
constexpr uint32_t CMOS_NMI_DISABLE = 0x80;  // bit 7 of the index keeps NMI off

// Seconds, minutes, hours, day of week, day of month, month, year.
const int32_t seed_registers[7] = {0, 2, 4, 6, 7, 8, 9};
}  // namespace

double random_float() {
    return double(random_next()) * (1.0 / 2147483648.0);
}

void seed_random() {
    random_state = RANDOM_START;
    for (int32_t reg : seed_registers) {
        outb(CMOS_INDEX, uint32_t(reg) | CMOS_NMI_DISABLE);
        // Read as stored (usually BCD); a read during an update only changes the seed.
        uint32_t value = inb(CMOS_DATA);
        random_state = random_state ^ (value << reg);
        random_next();
    }
}
