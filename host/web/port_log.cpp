// The web build keeps no log of the I/O bus: the page plays for as long as
// it is open, and nothing reads the log back.
#include "host/sim/bus.h"

namespace sim {

void record_port_write(uint16_t, uint8_t) {}

void clear_port_writes() {}

}  // namespace sim
