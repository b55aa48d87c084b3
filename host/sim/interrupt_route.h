// Whether an interrupt request would reach its handler on the real
// machine, judged from what the core left in the simulated processor and
// interrupt controllers.
#pragma once

#include <string>

namespace sim {

// Empty when a request on the given line (0-15) would reach its entry point
// on the real machine: interrupts enabled, the controllers initialised, the
// line unmasked, and the vector's gate in the loaded table naming the right
// stub with selector 0x08 and type 0x8E. Otherwise what stands in the way.
std::string interrupt_route_problem(int irq_line);

}  // namespace sim
