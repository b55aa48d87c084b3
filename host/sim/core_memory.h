// The core's memory as a PC's loader leaves it: the initialised globals with
// the values the program gives them, the rest zero. The simulated PC's
// power-on starts from it, so that one process can power the machine on
// again and again, tests in any order.
#pragma once

namespace sim {

void reset_core_memory();

}  // namespace sim
