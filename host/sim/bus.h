// The simulated PC's I/O bus: outb and inb land in host/sim/bus.cpp and
// are routed to the chip models by port number. Every write is also handed
// to a log, which the hosted builds keep in full (host/sim/ports.h) and the
// web build, which plays for hours, does not keep at all.
#pragma once
#include <stdint.h>

namespace sim {

// A port no chip decodes reads as all ones: nothing drives the data bus.
constexpr uint8_t UNDECODED_PORT_VALUE = 0xFF;

// The log's side, supplied by the build: one write, in bus order.
void record_port_write(uint16_t port, uint8_t value);
void clear_port_writes();

}  // namespace sim
