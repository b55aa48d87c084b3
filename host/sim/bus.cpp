#include "host/sim/bus.h"

#include "host/sim/cmos.h"
#include "host/sim/keyboard.h"
#include "host/sim/pic.h"
#include "host/sim/pit.h"
#include "host/sim/system_port.h"
#include "host/sim/vga.h"
#include "hw/ports.h"

namespace {
// The x86 I/O space is 64 KiB wide; a data transfer by outb/inb is one byte.
uint16_t io_port(uint32_t port) { return uint16_t(port & 0xFFFF); }
}  // namespace

void outb(uint32_t port, uint32_t value) {
    uint16_t address = io_port(port);
    uint8_t byte = uint8_t(value & 0xFF);
    sim::record_port_write(address, byte);
    // Each chip claims its own ports; a write nobody claims is only logged.
    if (sim::vga_port_write(address, byte)) return;
    if (sim::pic_port_write(address, byte)) return;
    if (sim::pit_port_write(address, byte)) return;
    if (sim::cmos_port_write(address, byte)) return;
    if (sim::system_port_write(address, byte)) return;
    sim::keyboard_port_write(address, byte);
}

uint32_t inb(uint32_t port) {
    uint16_t address = io_port(port);
    uint8_t byte = sim::UNDECODED_PORT_VALUE;
    if (sim::vga_port_read(address, &byte)) return byte;
    if (sim::pic_port_read(address, &byte)) return byte;
    if (sim::pit_port_read(address, &byte)) return byte;
    if (sim::cmos_port_read(address, &byte)) return byte;
    if (sim::system_port_read(address, &byte)) return byte;
    if (sim::keyboard_port_read(address, &byte)) return byte;
    return sim::UNDECODED_PORT_VALUE;
}
