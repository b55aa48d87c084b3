// The simulated PC as the hosted builds' tests and tools use it: the
// machine (host/sim/machine.h) and the checks that need the C++ library.
#pragma once
#include <stdint.h>

#include <vector>

#include "host/sim/interrupt_route.h"
#include "host/sim/machine.h"
#include "host/sim/mode_13h_check.h"
#include "host/sim/ports.h"

namespace sim {

// The picture on the display, RGB_FRAME_BYTES bytes (write_screen_rgb).
std::vector<uint8_t> screen_rgb(Widening widening = Widening::REPEAT_TOP_BITS);

}  // namespace sim
