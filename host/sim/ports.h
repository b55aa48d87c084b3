// The simulated PC's I/O bus. outb and inb land here and are routed to the
// chip models by port number; every write is also kept in a log, in order,
// so that a test can see exactly what the core sent to the hardware.
#pragma once
#include <stdint.h>

#include <vector>

namespace sim {

struct PortWrite {
    uint16_t port;
    uint8_t value;
};

// A port no chip decodes reads as all ones: nothing drives the data bus.
constexpr uint8_t UNDECODED_PORT_VALUE = 0xFF;

const std::vector<PortWrite>& port_writes();
void clear_port_writes();
// The values written to one port, in the order they were written.
std::vector<uint8_t> values_written_to(uint16_t port);

}  // namespace sim
