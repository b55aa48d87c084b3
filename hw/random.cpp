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

namespace {
// Every shift and XOR of random_step is linear over GF(2): a step is a
// 32x32 bit matrix, stored as the images of the 32 one-bit states, and k
// steps are its k-th power. The powers 2^0 .. 2^31 are squared out once,
// at compile time; a jump applies the ones of the bits of its count.
constexpr int32_t STATE_BITS = 32;
constexpr int32_t JUMP_POWERS = 32;  // one per bit of a count

struct StepMatrix {
    uint32_t image[STATE_BITS];  // the state after the steps from state 1 << i
};
struct JumpTable {
    StepMatrix power[JUMP_POWERS];  // 2^p steps
};

constexpr uint32_t applied(const StepMatrix& m, uint32_t state) {
    uint32_t out = 0;
    for (int32_t i = 0; i < STATE_BITS; ++i) {
        if ((state >> i & 1) != 0) out ^= m.image[i];
    }
    return out;
}

constexpr JumpTable build_jump_table() {
    JumpTable table{};
    for (int32_t i = 0; i < STATE_BITS; ++i) table.power[0].image[i] = random_step(1u << i);
    for (int32_t p = 1; p < JUMP_POWERS; ++p) {
        for (int32_t i = 0; i < STATE_BITS; ++i) {
            table.power[p].image[i] = applied(table.power[p - 1], table.power[p - 1].image[i]);
        }
    }
    return table;
}
constexpr JumpTable JUMPS = build_jump_table();
}  // namespace

uint32_t random_state_after(uint32_t state, uint32_t draws) {
    for (int32_t p = 0; p < JUMP_POWERS; ++p) {
        if ((draws >> p & 1) != 0) state = applied(JUMPS.power[p], state);
    }
    return state;
}
