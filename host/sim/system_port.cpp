#include "host/sim/system_port.h"

namespace sim {

SystemPortState system_port;

namespace {
constexpr uint16_t SYSTEM_CONTROL_PORT_B = 0x61;
}  // namespace

void reset_system_port() { system_port = SystemPortState{}; }

bool system_port_write(uint16_t port, uint8_t) {
    // The speaker and the check enables: accepted, nothing modelled.
    return port == SYSTEM_CONTROL_PORT_B;
}

bool system_port_read(uint16_t port, uint8_t* value) {
    if (port != SYSTEM_CONTROL_PORT_B) return false;
    ++system_port.reads;
    *value = system_port.value;
    return true;
}

}  // namespace sim
