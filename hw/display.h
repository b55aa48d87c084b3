// Mode 13h (320x200, 256 colours, chained), the DAC palettes, and the
// frame on the screen; on a machine whose loader named a linear
// framebuffer, the same picture there. show_frame is the one writer of
// video memory and load_palette the one writer of the DAC.
#pragma once
#include <stdint.h>

constexpr int PALETTE_BYTES = 768;  // 256 entries of red, green, blue (6-bit levels)

constexpr int32_t PALETTE_NONE = -1;   // none loaded yet
constexpr int32_t PALETTE_SCENE0 = 0;  // scene 0's computed palette
constexpr int32_t PALETTE_SCENE1 = 1;  // scene 1's computed palette
constexpr int32_t PALETTE_RGB332 = 2;  // red 3 bits, green 3 bits, blue 2 bits
constexpr int32_t PALETTE_GREY = 3;    // 64 grey levels, four entries each

extern int32_t palette_id;

extern const uint8_t vga_misc_output[1];
extern const uint8_t vga_sequencer_regs[5];
extern uint8_t vga_crtc_regs[25];
extern const uint8_t vga_graphics_regs[9];
extern const uint8_t vga_attribute_regs[21];

// The display, chosen once from what the loader said (boot_record): mode
// 13h, or the picture on a linear framebuffer.
void set_video_mode();
// Mode 13h, register by register.
void set_vga_mode();
// Writes all 256 entries to the DAC. Called by the tick as it presents a
// frame that came with a palette, just before its picture: no picture is
// ever shown under another's palette.
void load_palette(const uint8_t* palette);
// The RGB332 palette and the grey ramp, built by the frame code when a
// scene names one for its frame; each table stays as built until the next
// call, so the tick can load it after the frame is handed over.
const uint8_t* rgb332_palette();
const uint8_t* grey_palette();

// Copies a whole frame (VIDEO_MEMORY_BYTES bytes, 4-byte aligned) into
// video memory, a 32-bit word at a time.
void show_frame(const uint8_t* frame);
