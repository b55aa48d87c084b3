/*
 * Keeps three channels of settings that the control port selects and the data ports fill. A
 * control word fixes how the data bytes that follow are put together, so it comes before the
 * reload value. Reads and writes each have their own low/high flip-flop in the channel, and a new
 * control word resets both.
 */
#include "host/sim/pit.h"

namespace sim {

PitChannel pit[PIT_CHANNELS];

namespace {
constexpr uint16_t CHANNEL_0_DATA = 0x40;  // channels 1 and 2 follow at 0x41, 0x42
constexpr uint16_t CONTROL_WORD = 0x43;

constexpr int CHANNEL_SHIFT = 6;           // bits 7-6: channel, 3 = read-back command
constexpr int ACCESS_SHIFT = 4;            // bits 5-4: access mode
constexpr int MODE_SHIFT = 1;              // bits 3-1: counting mode
constexpr uint8_t TWO_BITS = 0x03;
constexpr uint8_t THREE_BITS = 0x07;
constexpr uint8_t BCD_COUNTING = 0x01;
constexpr int READ_BACK = 3;
constexpr uint8_t MODE_ALIAS_BIT = 0x04;   // modes 6 and 7 are 2 and 3 again
constexpr uint8_t BIOS_MODE = 3;           // square wave

// For 0x36 the fields are channel 0, access 3 (low then high), mode 3 and binary counting.
void control_write(uint8_t value) {
    int channel = (value >> CHANNEL_SHIFT) & TWO_BITS;
    // Must come before the lookup: index 3 is past the end of pit.
    if (channel == READ_BACK) return;
    PitChannel& c = pit[channel];
    PitAccess access = PitAccess((value >> ACCESS_SHIFT) & TWO_BITS);
    if (access == PitAccess::LATCH) return;  // latching changes no setting
    uint8_t mode = (value >> MODE_SHIFT) & THREE_BITS;
    // Clearing bit 2 turns 6 into 2 and 7 into 3.
    if (mode >= 6) mode &= uint8_t(~MODE_ALIAS_BIT);
    c.access = access;
    c.mode = mode;
    c.bcd = (value & BCD_COUNTING) != 0;
    // Without this, a low byte left without its high byte would make the next write count as the
    // high one.
    c.high_byte_next = false;
    c.read_high_next = false;
}

// A single-byte access sets the other half of the reload to zero. In low-then-high access the
// reload changes only on the second byte: 0x9C then 0x2E gives 0x2E9C and counts as one reload,
// and until then the old value stands.
void data_write(PitChannel& c, uint8_t value) {
    switch (c.access) {
        case PitAccess::LOW_BYTE: c.reload = value; ++c.reloads_written; break;
        case PitAccess::HIGH_BYTE: c.reload = uint16_t(value << 8); ++c.reloads_written; break;
        case PitAccess::LOW_THEN_HIGH:
            if (!c.high_byte_next) {
                c.pending_low = value;
                c.high_byte_next = true;
            } else {
                c.reload = uint16_t(c.pending_low | (value << 8));
                c.high_byte_next = false;
                ++c.reloads_written;
            }
            break;
        case PitAccess::LATCH: break;
    }
}

// The counter never moves, so a read gives back the reload value.
uint8_t data_read(PitChannel& c) {
    switch (c.access) {
        case PitAccess::HIGH_BYTE: return uint8_t(c.reload >> 8);
        case PitAccess::LOW_THEN_HIGH:
            // The flag is flipped before it is tested, so the first read after a control word
            // returns the low byte and the second the high byte.
            c.read_high_next = !c.read_high_next;
            return c.read_high_next ? uint8_t(c.reload & 0xFF) : uint8_t(c.reload >> 8);
        default: return uint8_t(c.reload & 0xFF);
    }
}
}  // namespace

void reset_pit() {
    for (PitChannel& c : pit) {
        c = PitChannel{};
        c.access = PitAccess::LOW_THEN_HIGH;
        c.mode = BIOS_MODE;
    }
}

bool pit_port_write(uint16_t port, uint8_t value) {
    if (port == CONTROL_WORD) {
        control_write(value);
        return true;
    }
    // The range check keeps the index within 0 to 2; other ports return false, unclaimed.
    if (port >= CHANNEL_0_DATA && port < CHANNEL_0_DATA + PIT_CHANNELS) {
        data_write(pit[port - CHANNEL_0_DATA], value);
        return true;
    }
    return false;
}

bool pit_port_read(uint16_t port, uint8_t* value) {
    if (port >= CHANNEL_0_DATA && port < CHANNEL_0_DATA + PIT_CHANNELS) {
        *value = data_read(pit[port - CHANNEL_0_DATA]);
        return true;
    }
    // The control word register is write-only: reading it floats the bus.
    return false;
}

}  // namespace sim
