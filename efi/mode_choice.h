// Which graphics mode the EFI loader sets: the one the 320x200 picture
// fills best at twice or three times its size (640x400, 640x480, 960x600
// ...), since every frame writes each of its pixels; failing that the
// smallest larger one, and only then one that shows it at its own size.
#pragma once
#include <stdint.h>

struct ModeCandidate {
    uint32_t width;
    uint32_t height;
    bool has_framebuffer;  // modes that can only be drawn through the firmware do not count
};

// The largest whole number of times the picture fits, 0 if it does not.
uint32_t picture_scale(uint32_t width, uint32_t height);

// The index of the mode to set, or -1 when none can show the picture.
int choose_mode(const ModeCandidate* modes, int count);
