// The 320x200 picture on a linear framebuffer of direct colour, for
// machines without VGA registers: each frame through the palette into the
// framebuffer's pixel format, every picture pixel a square of `scale`
// pixels (the largest whole number that fits), centred on black.
//
// The palette is kept as the 256 entries already in the framebuffer's
// pixel format, so a frame costs one table look-up per picture pixel; the
// 6-bit levels are widened to 8 bits as a VGA's DAC does it, the top bits
// repeated below ((c << 2) | (c >> 4): 0 stays black, 63 is full).
//
// Every framebuffer pixel of the picture is written once a frame, row by
// row, and never read, as write-combining memory wants.
#pragma once
#include <stdint.h>

#include "hw/boot_record.h"

constexpr uint32_t FRAMEBUFFER_MAX_SCALE = 16;  // wider screens get a smaller picture, centred

struct FramebufferScreen {
    uint8_t* pixels;  // the framebuffer's first byte, as the platform maps it
    uint32_t pitch;   // bytes from one framebuffer row to the next
    uint32_t width, height;
    uint32_t bytes_per_pixel;  // 2, 3 or 4
    uint32_t scale;
    uint32_t left, top;  // the picture's first framebuffer pixel
};

// For the debugger and the tests: where the picture goes, and the palette
// as framebuffer pixel values.
extern FramebufferScreen framebuffer_screen;
extern uint32_t framebuffer_palette[256];

// Takes over the framebuffer (cleared to black, the palette black); false
// when the platform cannot reach it, and the display stays as it was.
bool start_framebuffer_display(const Framebuffer& framebuffer);
bool framebuffer_display_on();
// The 256 entries of 6-bit red, green and blue, as load_palette takes them.
void load_framebuffer_palette(const uint8_t* palette);
// A whole 320x200 frame, as show_frame takes it.
void show_framebuffer_frame(const uint8_t* frame);
