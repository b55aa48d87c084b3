/*
 * Keeps one growing list of port writes. port_writes returns a reference to it, so later writes
 * and clears show through, while values_written_to builds a separate list.
 */
#include "host/sim/ports.h"

namespace sim {
namespace {
std::vector<PortWrite> write_log;
}  // namespace

void record_port_write(uint16_t port, uint8_t value) { write_log.push_back({port, value}); }

void clear_port_writes() { write_log.clear(); }

const std::vector<PortWrite>& port_writes() { return write_log; }

std::vector<uint8_t> values_written_to(uint16_t port) {
    std::vector<uint8_t> values;
    for (const PortWrite& write : write_log) {
        if (write.port == port) {
            values.push_back(write.value);
        }
    }
    return values;
}

}  // namespace sim
