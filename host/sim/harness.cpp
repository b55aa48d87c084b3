/*
 * Allocates a whole RGB frame, has write_screen_rgb fill it and returns it.
 */
#include "host/sim/harness.h"

namespace sim {

std::vector<uint8_t> screen_rgb(Widening widening) {
    std::vector<uint8_t> rgb(RGB_FRAME_BYTES);
    write_screen_rgb(rgb.data(), 3, widening);
    return rgb;
}

}  // namespace sim
