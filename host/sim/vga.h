// A model of the VGA's register files and its colour DAC: what the core
// programs to get mode 13h and its palettes. Timing and memory planes are
// not modelled; the picture is video memory read through the DAC.
#pragma once
#include <stdint.h>

namespace sim {

constexpr int VGA_SEQUENCER_REGS = 5;
constexpr int VGA_CRTC_REGS = 25;
constexpr int VGA_GRAPHICS_REGS = 9;
constexpr int VGA_ATTRIBUTE_REGS = 21;
constexpr int DAC_ENTRIES = 256;
constexpr uint8_t DAC_LEVEL_MASK = 0x3F;  // the DAC keeps 6 bits per component
constexpr uint8_t ATTRIBUTE_PALETTE_SOURCE = 0x20;  // attribute index: display on, palette 0-15 locked

struct VgaState {
    uint8_t misc_output;

    uint8_t sequencer_index;
    uint8_t sequencer[VGA_SEQUENCER_REGS];

    uint8_t crtc_index;
    uint8_t crtc[VGA_CRTC_REGS];

    uint8_t graphics_index;
    uint8_t graphics[VGA_GRAPHICS_REGS];

    // The attribute controller has one port for index and data; a flip-flop
    // says which the next write to 0x3C0 is, and reading 0x3DA resets it.
    uint8_t attribute_index;  // bits 4-0 register, bit 5 palette address source
    bool attribute_expects_data;
    uint8_t attribute[VGA_ATTRIBUTE_REGS];

    uint8_t input_status_1;  // alternates so that retrace waits make progress

    // DAC: 256 entries of red, green, blue; one component counter shared by
    // the write index (0x3C8) and the read index (0x3C7).
    uint8_t dac[DAC_ENTRIES][3];
    uint8_t dac_write_index;
    uint8_t dac_read_index;
    uint8_t dac_component;
    bool dac_reading;  // the last index written was the read index
    uint8_t pixel_mask;  // 0x3C6, ANDed with every pixel before the DAC
};

extern VgaState vga;

// Registers as the BIOS leaves them in text mode 3; the DAC all black.
void reset_vga();

// The mode 13h register values, written out independently of the core's
// tables so that a wrong table entry shows up as a mismatch.
extern const uint8_t MODE_13H_MISC_OUTPUT;
extern const uint8_t MODE_13H_SEQUENCER[VGA_SEQUENCER_REGS];
extern const uint8_t MODE_13H_CRTC[VGA_CRTC_REGS];
extern const uint8_t MODE_13H_GRAPHICS[VGA_GRAPHICS_REGS];
extern const uint8_t MODE_13H_ATTRIBUTE[VGA_ATTRIBUTE_REGS];

// Bus side: true when the VGA decodes the port.
bool vga_port_write(uint16_t port, uint8_t value);
bool vga_port_read(uint16_t port, uint8_t* value);

}  // namespace sim
