#include "hw/display.h"

#include "hw/boot_record.h"
#include "hw/framebuffer_display.h"
#include "hw/ports.h"
#include "hw/video_memory.h"

int32_t palette_id = PALETTE_NONE;

// Mode 13h, register by register: 320x200, 256 colours, chained (one byte
// per pixel at 0xA0000), 70 Hz with 400 scan lines, each row doubled.
const uint8_t vga_misc_output[1] = {0x63};
const uint8_t vga_sequencer_regs[5] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
uint8_t vga_crtc_regs[25] = {
    0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x0E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF,
};
const uint8_t vga_graphics_regs[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
const uint8_t vga_attribute_regs[21] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
    0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00,
};

namespace {
constexpr uint32_t VGA_MISC_WRITE = 0x3C2;
constexpr uint32_t VGA_SEQUENCER_INDEX = 0x3C4;
constexpr uint32_t VGA_SEQUENCER_DATA = 0x3C5;
constexpr uint32_t VGA_CRTC_INDEX = 0x3D4;
constexpr uint32_t VGA_CRTC_DATA = 0x3D5;
constexpr uint32_t VGA_GRAPHICS_INDEX = 0x3CE;
constexpr uint32_t VGA_GRAPHICS_DATA = 0x3CF;
constexpr uint32_t VGA_ATTRIBUTE = 0x3C0;         // index and data through one port
constexpr uint32_t VGA_INPUT_STATUS_1 = 0x3DA;    // reading it resets the attribute flip-flop
constexpr uint32_t VGA_DAC_WRITE_INDEX = 0x3C8;
constexpr uint32_t VGA_DAC_DATA = 0x3C9;

constexpr uint32_t CRTC_HORIZONTAL_BLANK_END = 3;  // bit 7 must be set for normal operation
constexpr uint32_t CRTC_VERTICAL_RETRACE_END = 17;  // bit 7 write-protects registers 0-7
constexpr uint8_t CRTC_BIT7 = 0x80;
constexpr uint32_t ATTRIBUTE_PALETTE_SOURCE = 0x20;  // hands the palette back to the display

uint8_t rgb332_entries[PALETTE_BYTES];
uint8_t grey_entries[PALETTE_BYTES];

void set_entry(uint8_t* palette, int entry, uint8_t red, uint8_t green, uint8_t blue) {
    palette[entry * 3 + 0] = red;
    palette[entry * 3 + 1] = green;
    palette[entry * 3 + 2] = blue;
}
}  // namespace

// Chosen once, at start-up: mode 13h by the VGA's registers, or, where the
// loader named a linear framebuffer (every UEFI boot: the display adapter
// of a PC without a BIOS need not answer the VGA's ports), the picture
// presented there (hw/framebuffer_display.h).
void set_video_mode() {
    if (boot_record.has_framebuffer && start_framebuffer_display(boot_record.framebuffer)) return;
    set_vga_mode();
}

void set_vga_mode() {
    outb(VGA_MISC_WRITE, vga_misc_output[0]);
    for (uint32_t i = 0; i < 5; ++i) {
        outb(VGA_SEQUENCER_INDEX, i);
        outb(VGA_SEQUENCER_DATA, vga_sequencer_regs[i]);
    }

    // Unlock the CRT controller before writing its timing registers.
    outb(VGA_CRTC_INDEX, CRTC_HORIZONTAL_BLANK_END);
    outb(VGA_CRTC_DATA, inb(VGA_CRTC_DATA) | CRTC_BIT7);
    outb(VGA_CRTC_INDEX, CRTC_VERTICAL_RETRACE_END);
    outb(VGA_CRTC_DATA, inb(VGA_CRTC_DATA) & ~uint32_t(CRTC_BIT7));
    // Keep it unlocked while the table itself is written.
    vga_crtc_regs[CRTC_HORIZONTAL_BLANK_END] |= CRTC_BIT7;
    vga_crtc_regs[CRTC_VERTICAL_RETRACE_END] &= uint8_t(~CRTC_BIT7);
    for (uint32_t i = 0; i < 25; ++i) {
        outb(VGA_CRTC_INDEX, i);
        outb(VGA_CRTC_DATA, vga_crtc_regs[i]);
    }

    for (uint32_t i = 0; i < 9; ++i) {
        outb(VGA_GRAPHICS_INDEX, i);
        outb(VGA_GRAPHICS_DATA, vga_graphics_regs[i]);
    }

    for (uint32_t i = 0; i < 21; ++i) {
        inb(VGA_INPUT_STATUS_1);
        outb(VGA_ATTRIBUTE, i);
        outb(VGA_ATTRIBUTE, vga_attribute_regs[i]);
    }
    inb(VGA_INPUT_STATUS_1);
    outb(VGA_ATTRIBUTE, ATTRIBUTE_PALETTE_SOURCE);
}

void load_palette(const uint8_t* palette) {
    if (framebuffer_display_on()) {
        load_framebuffer_palette(palette);
        return;
    }
    outb(VGA_DAC_WRITE_INDEX, 0);
    for (int i = 0; i < PALETTE_BYTES; ++i) {
        outb(VGA_DAC_DATA, palette[i]);
    }
}

const uint8_t* rgb332_palette() {
    for (int i = 0; i < 256; ++i) {
        set_entry(rgb332_entries, i, uint8_t((i >> 5) * 8), uint8_t(((i >> 2) & 7) * 8),
                  uint8_t((i & 3) * 16));
    }
    set_entry(rgb332_entries, 0, 0, 0, 0);
    // Full white for the captions, instead of the rule's (56, 56, 48).
    set_entry(rgb332_entries, 255, 63, 63, 63);
    return rgb332_entries;
}

const uint8_t* grey_palette() {
    for (int i = 0; i < 256; ++i) {
        uint8_t level = uint8_t(i >> 2);
        set_entry(grey_entries, i, level, level, level);
    }
    return grey_entries;
}

void show_frame(const uint8_t* frame) {
    if (framebuffer_display_on()) {
        show_framebuffer_frame(frame);
        return;
    }
    const uint32_t* source = reinterpret_cast<const uint32_t*>(frame);
    for (int i = 0; i < VIDEO_MEMORY_BYTES / 4; ++i) {
        video_memory[i] = source[i];
    }
}
