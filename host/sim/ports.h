// The hosted builds' log of the I/O bus (host/sim/bus.h): every write, in
// order, so that a test can see exactly what the core sent to the hardware.
#pragma once
#include <stdint.h>

#include <vector>

#include "host/sim/bus.h"

namespace sim {

struct PortWrite {
    uint16_t port;
    uint8_t value;
};

const std::vector<PortWrite>& port_writes();
// The values written to one port, in the order they were written.
std::vector<uint8_t> values_written_to(uint16_t port);

}  // namespace sim
