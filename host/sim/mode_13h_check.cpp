/*
 * Compares the VGA model's registers with the mode 13h tables, group by group in a fixed order,
 * and puts the first difference into words. An empty string means a match, which is all that
 * display_is_mode_13h asks.
 */
#include "host/sim/mode_13h_check.h"

#include <stdio.h>

#include "host/sim/vga.h"

namespace sim {

namespace {
// Leaves *out untouched when all count bytes match, so one string can serve several calls in a
// row.
bool compare(std::string* out, const char* name, const uint8_t* actual,
             const uint8_t* wanted, int count) {
    for (int i = 0; i < count; ++i) {
        if (actual[i] != wanted[i]) {
            char text[96];
            snprintf(text, sizeof text, "%s[%d] is 0x%02X, mode 13h has 0x%02X", name, i,
                     actual[i], wanted[i]);
            *out = text;
            return false;
        }
    }
    return true;
}
}  // namespace

std::string mode_13h_mismatch() {
    std::string out;
    // The chain stops at the first group that differs, so no later group overwrites its message.
    if (!compare(&out, "misc_output", &vga.misc_output, &MODE_13H_MISC_OUTPUT, 1) ||
        !compare(&out, "sequencer", vga.sequencer, MODE_13H_SEQUENCER, VGA_SEQUENCER_REGS) ||
        !compare(&out, "crtc", vga.crtc, MODE_13H_CRTC, VGA_CRTC_REGS) ||
        !compare(&out, "graphics", vga.graphics, MODE_13H_GRAPHICS, VGA_GRAPHICS_REGS) ||
        !compare(&out, "attribute", vga.attribute, MODE_13H_ATTRIBUTE, VGA_ATTRIBUTE_REGS)) {
        return out;
    }
    if ((vga.attribute_index & ATTRIBUTE_PALETTE_SOURCE) == 0) {
        return "attribute index bit 5 is clear: the display is blanked";
    }
    return out;
}

bool display_is_mode_13h() { return mode_13h_mismatch().empty(); }

}  // namespace sim
