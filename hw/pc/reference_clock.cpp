/*
 * Finds a counter that is really running and turns its short, wrapping count into a 64-bit one.
 * The try functions fill in the shared record reference_clock before they test a candidate,
 * because the raw read picks its register or port from that record. Once one has passed,
 * reference_clock_now adds the advance since the previous reading to a running total, and
 * delay_microseconds polls that total. Until the clock is started the time reads 0.
 */
#include "hw/pc/reference_clock.h"

#include "hw/mmio.h"
#include "hw/pc/processor_registers.h"
#include "hw/ports.h"
#include "hw/tick_calibration.h"

ReferenceClock reference_clock;

namespace {
// HPET registers, from its base address.
constexpr uint32_t HPET_CAPABILITIES = 0x000;   // bits 63-32: the counter's period in femtoseconds
constexpr uint32_t HPET_PERIOD = 0x004;
constexpr uint32_t HPET_CONFIGURATION = 0x010;
constexpr uint32_t HPET_MAIN_COUNTER = 0x0F0;   // read as its low 32 bits
constexpr uint32_t HPET_ENABLE = 1 << 0;
constexpr uint32_t HPET_PERIOD_MAX_FS = 100000000;  // at most 100 ns a count, 10 MHz and up
constexpr uint64_t FEMTOSECONDS_PER_SECOND = 1000000000000000ULL;
constexpr uint64_t MICROSECONDS_PER_SECOND = 1000000;

constexpr uint64_t PM_TIMER_HZ = 3579545;
constexpr uint32_t PM_TIMER_24_BIT_MASK = 0xFFFFFF;

// 8254 channel 2, gated by port 0x61 bit 0, its output kept off the speaker.
constexpr uint32_t PIT_CHANNEL2 = 0x42;
constexpr uint32_t PIT_COMMAND = 0x43;
constexpr uint32_t PIT_CHANNEL2_RATE = 0xB4;   // channel 2, low then high byte, mode 2, binary
constexpr uint32_t PIT_CHANNEL2_LATCH = 0x80;  // channel 2, latch the count
constexpr uint32_t SYSTEM_CONTROL_B = 0x61;
constexpr uint32_t GATE_CHANNEL2 = 0x01;
constexpr uint32_t SPEAKER_DATA = 0x02;
constexpr uint64_t PIT_HZ = 1193182;
constexpr uint32_t PIT_COUNT_BITS = 16;
constexpr uint32_t UNDECODED = 0xFF;

// A counter that answers moves between reads a few thousand polls apart.
constexpr int ALIVE_POLLS = 100000;

uint32_t read_raw() {
    switch (reference_clock.kind) {
        case ReferenceKind::HPET: return mmio_read32(reference_clock.address + HPET_MAIN_COUNTER);
        case ReferenceKind::PM_TIMER: {
            uint32_t value = inl(reference_clock.address);
            // A 24-bit timer wraps from 0xFFFFFF to 0, about every 4.7 s; the byte above it is no
            // part of the count.
            return reference_clock.bits == 32 ? value : value & PM_TIMER_24_BIT_MASK;
        }
        case ReferenceKind::PIT_CHANNEL_2: {
            // The latch holds the count still while its two bytes are read, low then high; without
            // it the counter could move on between them and the halves would not match. A latched
            // 0xFFFE becomes 1.
            outb(PIT_COMMAND, PIT_CHANNEL2_LATCH);
            uint32_t low = inb(PIT_CHANNEL2);
            uint32_t high = inb(PIT_CHANNEL2);
            // It counts down; the clock counts up.
            return uint32_t(0xFFFF - (low | high << 8));
        }
        case ReferenceKind::NONE: break;
    }
    return 0;
}

// Returns at the first reading that differs; a counter that stands still costs all 100 000 polls.
bool moves() {
    uint32_t first = read_raw();
    for (int i = 0; i < ALIVE_POLLS; ++i) {
        if (read_raw() != first) return true;
    }
    return false;
}

bool try_hpet(const MachineTables& tables) {
    if (!tables.has_hpet) return false;
    uint32_t period = mmio_read32(tables.hpet_address + HPET_PERIOD);
    if (period == 0 || period > HPET_PERIOD_MAX_FS) return false;  // 0xFFFFFFFF: nothing there
    uint32_t configuration = mmio_read32(tables.hpet_address + HPET_CONFIGURATION);
    // The other configuration bits are written back as they were; without the enable bit the main
    // counter stands still and the test below would fail.
    mmio_write32(tables.hpet_address + HPET_CONFIGURATION, configuration | HPET_ENABLE);
    reference_clock = ReferenceClock{ReferenceKind::HPET, tables.hpet_address, 32, divide_u64(FEMTOSECONDS_PER_SECOND, period), 0, 0};
    return moves();
}

bool try_pm_timer(const MachineTables& tables) {
    if (tables.pm_timer_port == 0) return false;
    reference_clock = ReferenceClock{ReferenceKind::PM_TIMER, tables.pm_timer_port, tables.pm_timer_bits, PM_TIMER_HZ, 0, 0};
    return moves();
}

bool try_pit_channel_2() {
    uint32_t control = inb(SYSTEM_CONTROL_B);
    if (control == UNDECODED) return false;
    // Channel 2 counts only while its gate is high.
    outb(SYSTEM_CONTROL_B, (control & ~SPEAKER_DATA) | GATE_CHANNEL2);
    outb(PIT_COMMAND, PIT_CHANNEL2_RATE);
    outb(PIT_CHANNEL2, 0);  // reload 0: 65 536 counts a period
    outb(PIT_CHANNEL2, 0);
    reference_clock = ReferenceClock{ReferenceKind::PIT_CHANNEL_2, PIT_CHANNEL2, PIT_COUNT_BITS, PIT_HZ, 0, 0};
    return moves();
}
}  // namespace

bool start_reference_clock(const MachineTables& tables) {
    if (reference_clock.kind != ReferenceKind::NONE) return true;
    if (try_hpet(tables) || try_pm_timer(tables) || try_pit_channel_2()) {
        reference_clock.last_raw = read_raw();
        reference_clock.counts = 0;
        return true;
    }
    // Drops the record the last failed try left behind, so that kind says NONE again and a later
    // call can search afresh.
    reference_clock = ReferenceClock{};
    return false;
}

uint64_t reference_clock_now() {
    if (reference_clock.kind == ReferenceKind::NONE) return 0;
    uint32_t raw = read_raw();
    reference_clock.counts += counter_advance(reference_clock.last_raw, raw, reference_clock.bits);
    reference_clock.last_raw = raw;
    return reference_clock.counts;
}

// For 10 000 us at 3 579 545 Hz the product is 35 795 450 000, past 32 bits, so it is widened
// first; divided and rounded up it gives 35 796 counts.
void delay_microseconds(uint32_t microseconds) {
    if (reference_clock.kind == ReferenceKind::NONE) return;
    uint64_t start = reference_clock_now();
    // Rounded up: never shorter than asked.
    uint64_t wait = divide_u64(uint64_t(microseconds) * reference_clock.hz + MICROSECONDS_PER_SECOND - 1,
                               MICROSECONDS_PER_SECOND);
    while (reference_clock_now() - start < wait) {
    }
}
