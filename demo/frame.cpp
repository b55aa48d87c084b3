/*
 * Holds one palette pointer between naming and taking; a second naming replaces the first.
 */
#include "demo/frame.h"

namespace {
const uint8_t* named_palette;
}  // namespace

void show_under_palette(const uint8_t* palette) { named_palette = palette; }

const uint8_t* take_frame_palette() {
    const uint8_t* palette = named_palette;
    named_palette = nullptr;
    return palette;
}
