// The page powers the PC on by making a new instance of the module, whose
// memory starts as the module gives it: the core's globals are already as a
// loader leaves them, and there is nothing to bring back.
#include "host/sim/core_memory.h"

namespace sim {

void reset_core_memory() {}

}  // namespace sim
