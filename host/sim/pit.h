// A model of the 8254 interval timer's programming interface: control
// words and reload values. The counters do not count; the harness supplies
// the ticks.
#pragma once
#include <stdint.h>

namespace sim {

constexpr int PIT_CHANNELS = 3;

// Which bytes of the 16-bit count a data-port access moves.
enum class PitAccess : uint8_t { LATCH = 0, LOW_BYTE = 1, HIGH_BYTE = 2, LOW_THEN_HIGH = 3 };

struct PitChannel {
    PitAccess access;
    uint8_t mode;       // 0-5; the control word's 6 and 7 are modes 2 and 3
    bool bcd;
    uint16_t reload;    // as written; 0 stands for 65 536
    bool high_byte_next;  // the write flip-flop of low-then-high access
    uint8_t pending_low;
    int reloads_written;  // complete reload values since power-on
    bool read_high_next;
};

extern PitChannel pit[PIT_CHANNELS];

// Channel 0 as the BIOS leaves it: mode 3, reload 0 (18.2 Hz).
void reset_pit();

bool pit_port_write(uint16_t port, uint8_t value);
bool pit_port_read(uint16_t port, uint8_t* value);

}  // namespace sim
