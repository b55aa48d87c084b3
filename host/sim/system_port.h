// The system control port (port 0x61) as far as the NMI handler reads it:
// bit 7 reports a memory parity error (or a PCI SERR#), bit 6 an I/O
// channel check; the other bits (the speaker, the refresh toggle) read 0.
#pragma once
#include <stdint.h>

namespace sim {

struct SystemPortState {
    uint8_t value;  // what a read returns
    int reads;
};

extern SystemPortState system_port;

void reset_system_port();

bool system_port_write(uint16_t port, uint8_t value);
bool system_port_read(uint16_t port, uint8_t* value);

}  // namespace sim
