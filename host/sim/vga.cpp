/*
 * Models the VGA's registers as plain bytes in one shared VgaState, reached through a write and a
 * read function that take a port number and return whether the VGA decodes it. Most registers are
 * reached in two steps: an index write selects the register that the next data access uses. Bit 0
 * of misc output decides at every access where the CRTC and input status 1 answer, so the same
 * port number can be decoded at one moment and refused at the next. Reset loads the text mode 3
 * values, which callers need in place before the first access. The mode 13h tables are only
 * defined here, and nothing in the port code uses them.
 */
#include "host/sim/vga.h"

namespace sim {

VgaState vga;

namespace {
constexpr uint16_t ATTRIBUTE_INDEX_DATA = 0x3C0;  // write: index or data by flip-flop; read: index
constexpr uint16_t ATTRIBUTE_DATA_READ = 0x3C1;
constexpr uint16_t MISC_OUTPUT_WRITE = 0x3C2;     // reads as input status 0
constexpr uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr uint16_t SEQUENCER_DATA = 0x3C5;
constexpr uint16_t DAC_PIXEL_MASK = 0x3C6;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;        // reads as the DAC state
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint16_t MISC_OUTPUT_READ = 0x3CC;
constexpr uint16_t GRAPHICS_INDEX = 0x3CE;
constexpr uint16_t GRAPHICS_DATA = 0x3CF;
// The CRT controller and input status 1 sit at 0x3Dx while misc output bit 0
// selects colour addressing and at 0x3Bx (monochrome) while it is clear.
constexpr uint16_t CRTC_INDEX_COLOUR = 0x3D4;
constexpr uint16_t CRTC_DATA_COLOUR = 0x3D5;
constexpr uint16_t INPUT_STATUS_1_COLOUR = 0x3DA;
constexpr uint16_t CRTC_INDEX_MONO = 0x3B4;
constexpr uint16_t CRTC_DATA_MONO = 0x3B5;
constexpr uint16_t INPUT_STATUS_1_MONO = 0x3BA;

constexpr uint8_t MISC_COLOUR_ADDRESSING = 0x01;     // CRTC at 0x3D4, status at 0x3DA
constexpr uint8_t CRTC_VERTICAL_RETRACE_END = 0x11;  // its bit 7 protects registers 0-7
constexpr uint8_t CRTC_PROTECT = 0x80;
constexpr uint8_t CRTC_LAST_PROTECTED = 0x07;
constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t OVERFLOW_LINE_COMPARE_BIT_8 = 0x10;  // stays writable under protection
constexpr uint8_t ATTRIBUTE_REGISTER_BITS = 0x1F;
constexpr uint8_t ATTRIBUTE_PALETTE_REGS = 16;
constexpr uint8_t INPUT_STATUS_0_IDLE = 0x00;        // no switch sense, no retrace interrupt
constexpr uint8_t STATUS_IN_RETRACE = 0x09;          // vertical retrace and display disabled
constexpr uint8_t STATUS_DRAWING = 0x00;
constexpr uint8_t DAC_STATE_READING = 0x03;
constexpr uint8_t DAC_STATE_WRITING = 0x00;

// Text mode 3, 80x25 colour, as the BIOS sets it before the demo starts.
// Register 0x11 has bit 7 set: registers 0-7 are write-protected.
constexpr uint8_t MODE_3_MISC_OUTPUT = 0x67;
constexpr uint8_t MODE_3_SEQUENCER[VGA_SEQUENCER_REGS] = {0x03, 0x00, 0x03, 0x00, 0x02};
constexpr uint8_t MODE_3_CRTC[VGA_CRTC_REGS] = {
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF,
};
constexpr uint8_t MODE_3_GRAPHICS[VGA_GRAPHICS_REGS] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF,
};
constexpr uint8_t MODE_3_ATTRIBUTE[VGA_ATTRIBUTE_REGS] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00,
};
constexpr uint8_t ALL_PIXEL_BITS = 0xFF;

// Worked out afresh on every access, so a write to misc output moves the port at once: with 0x67
// bit 0 is set and the index is at 0x3D4, with 0x66 it is at 0x3B4.
uint16_t crtc_index_port() {
    return (vga.misc_output & MISC_COLOUR_ADDRESSING) ? CRTC_INDEX_COLOUR : CRTC_INDEX_MONO;
}
uint16_t crtc_data_port() {
    return (vga.misc_output & MISC_COLOUR_ADDRESSING) ? CRTC_DATA_COLOUR : CRTC_DATA_MONO;
}
uint16_t input_status_1_port() {
    return (vga.misc_output & MISC_COLOUR_ADDRESSING) ? INPUT_STATUS_1_COLOUR
                                                      : INPUT_STATUS_1_MONO;
}

void write_crtc(uint8_t value) {
    uint8_t index = vga.crtc_index;
    if (index >= VGA_CRTC_REGS) return;
    // The lock bit sits in register 0x11, outside the range it guards, so it can always be
    // cleared. Mode 3 leaves 0x8E there; until a value with bit 7 clear is written, such as 0x0E,
    // writes to registers 0-7 are dropped.
    bool protected_now = (vga.crtc[CRTC_VERTICAL_RETRACE_END] & CRTC_PROTECT) != 0;
    if (protected_now && index <= CRTC_LAST_PROTECTED) {
        if (index == CRTC_OVERFLOW) {
            // Only bit 4 comes from the new value. With 0x1F stored, writing 0x00 gives 0x0F: the
            // line compare bit goes and the other timing bits stay.
            vga.crtc[index] = uint8_t((vga.crtc[index] & ~OVERFLOW_LINE_COMPARE_BIT_8) |
                                      (value & OVERFLOW_LINE_COMPARE_BIT_8));
        }
        return;
    }
    vga.crtc[index] = value;
}

void write_attribute_port(uint8_t value) {
    // Bit 5 is kept along with the register number, because the data write that follows looks at
    // it to decide whether the palette is locked.
    if (!vga.attribute_expects_data) {
        vga.attribute_index = value & (ATTRIBUTE_REGISTER_BITS | ATTRIBUTE_PALETTE_SOURCE);
        vga.attribute_expects_data = true;
        return;
    }
    // The flip-flop turns before the checks below, so a data write that is refused still uses up
    // its turn and the next write is taken as an index.
    vga.attribute_expects_data = false;
    uint8_t index = vga.attribute_index & ATTRIBUTE_REGISTER_BITS;
    bool palette_locked = (vga.attribute_index & ATTRIBUTE_PALETTE_SOURCE) != 0;
    if (index >= VGA_ATTRIBUTE_REGS) return;
    // Index 0x23 selects register 3 with bit 5 set, so its data is dropped; 0x03 lets it through.
    // Index 0x30 selects register 0x10, past the palette, and is accepted either way.
    if (palette_locked && index < ATTRIBUTE_PALETTE_REGS) return;
    vga.attribute[index] = value;
}

void write_dac_data(uint8_t value) {
    vga.dac[vga.dac_write_index][vga.dac_component] = value & DAC_LEVEL_MASK;
    if (++vga.dac_component == 3) {
        vga.dac_component = 0;
        // The entry moves on only after blue, and the cast wraps 255 to 0: 768 writes starting at
        // entry 0 fill the whole DAC and end at entry 0 again.
        vga.dac_write_index = uint8_t(vga.dac_write_index + 1);
    }
}

// Reading has a side effect: it steps the component counter that writes use too, so mixing reads
// and writes within one entry shifts the colours.
uint8_t read_dac_data() {
    uint8_t value = vga.dac[vga.dac_read_index][vga.dac_component];
    if (++vga.dac_component == 3) {
        vga.dac_component = 0;
        vga.dac_read_index = uint8_t(vga.dac_read_index + 1);
    }
    return value;
}

// Reads an indexed register, or all ones past the end of the file.
uint8_t indexed(const uint8_t* file, int count, uint8_t index) {
    return index < count ? file[index] : 0xFF;
}
}  // namespace

// The extern declarations in the header give these constants external linkage; without them a
// const at namespace scope would be private to its own source file.
const uint8_t MODE_13H_MISC_OUTPUT = 0x63;
const uint8_t MODE_13H_SEQUENCER[VGA_SEQUENCER_REGS] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
// Register 0x11 is 0x0E here, bit 7 clear, so registers 0-7 stay writable once these values are
// loaded.
const uint8_t MODE_13H_CRTC[VGA_CRTC_REGS] = {
    0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x0E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF,
};
const uint8_t MODE_13H_GRAPHICS[VGA_GRAPHICS_REGS] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF,
};
const uint8_t MODE_13H_ATTRIBUTE[VGA_ATTRIBUTE_REGS] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
    0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00,
};

void reset_vga() {
    // Clearing everything first makes the DAC black, puts the flip-flop at index and sets both DAC
    // indexes to 0; the lines below fill in only what is not zero.
    vga = VgaState{};
    vga.misc_output = MODE_3_MISC_OUTPUT;
    __builtin_memcpy(vga.sequencer, MODE_3_SEQUENCER, sizeof vga.sequencer);
    __builtin_memcpy(vga.crtc, MODE_3_CRTC, sizeof vga.crtc);
    __builtin_memcpy(vga.graphics, MODE_3_GRAPHICS, sizeof vga.graphics);
    __builtin_memcpy(vga.attribute, MODE_3_ATTRIBUTE, sizeof vga.attribute);
    vga.attribute_index = ATTRIBUTE_PALETTE_SOURCE;
    // A mask of 0 would send every pixel to DAC entry 0.
    vga.pixel_mask = ALL_PIXEL_BITS;
}

bool vga_port_write(uint16_t port, uint8_t value) {
    // These three ports depend on misc output, so they cannot be case labels and are compared
    // before the switch.
    if (port == crtc_index_port()) {
        vga.crtc_index = value;
    } else if (port == crtc_data_port()) {
        write_crtc(value);
    } else if (port == input_status_1_port()) {
        // Read-only; a write there goes nowhere.
    } else {
        switch (port) {
            case ATTRIBUTE_INDEX_DATA: write_attribute_port(value); break;
            case MISC_OUTPUT_WRITE: vga.misc_output = value; break;
            case SEQUENCER_INDEX: vga.sequencer_index = value; break;
            case SEQUENCER_DATA:
                // An index past the last register drops the data, yet the function still returns
                // true because the port itself is decoded.
                if (vga.sequencer_index < VGA_SEQUENCER_REGS) {
                    vga.sequencer[vga.sequencer_index] = value;
                }
                break;
            case DAC_PIXEL_MASK: vga.pixel_mask = value; break;
            // Writing either DAC index restarts at red, so an entry left half done cannot shift
            // the components of the next one.
            case DAC_READ_INDEX:
                vga.dac_read_index = value;
                vga.dac_component = 0;
                vga.dac_reading = true;
                break;
            case DAC_WRITE_INDEX:
                vga.dac_write_index = value;
                vga.dac_component = 0;
                vga.dac_reading = false;
                break;
            case DAC_DATA: write_dac_data(value); break;
            case GRAPHICS_INDEX: vga.graphics_index = value; break;
            case GRAPHICS_DATA:
                if (vga.graphics_index < VGA_GRAPHICS_REGS) {
                    vga.graphics[vga.graphics_index] = value;
                }
                break;
            // The read-only ports 0x3C1 and 0x3CC also end here on a write.
            default: return false;
        }
    }
    return true;
}

bool vga_port_read(uint16_t port, uint8_t* value) {
    if (port == crtc_index_port()) {
        *value = vga.crtc_index;
    } else if (port == crtc_data_port()) {
        *value = indexed(vga.crtc, VGA_CRTC_REGS, vga.crtc_index);
    } else if (port == input_status_1_port()) {
        // Code that must know which kind of write 0x3C0 expects reads this port first: the next
        // write there is then an index.
        vga.attribute_expects_data = false;
        // The first read after a reset gives 0x09 and the second 0x00, so a loop waiting for
        // retrace to start or to end finishes within two reads.
        vga.input_status_1 =
            vga.input_status_1 == STATUS_DRAWING ? STATUS_IN_RETRACE : STATUS_DRAWING;
        *value = vga.input_status_1;
    } else {
        switch (port) {
            case ATTRIBUTE_INDEX_DATA: *value = vga.attribute_index; break;
            // The mask removes bit 5, so index 0x30 reads register 0x10 instead of running past
            // the register file.
            case ATTRIBUTE_DATA_READ:
                *value = indexed(vga.attribute, VGA_ATTRIBUTE_REGS,
                                 vga.attribute_index & ATTRIBUTE_REGISTER_BITS);
                break;
            case MISC_OUTPUT_WRITE: *value = INPUT_STATUS_0_IDLE; break;
            case SEQUENCER_INDEX: *value = vga.sequencer_index; break;
            case SEQUENCER_DATA:
                *value = indexed(vga.sequencer, VGA_SEQUENCER_REGS, vga.sequencer_index);
                break;
            case DAC_PIXEL_MASK: *value = vga.pixel_mask; break;
            case DAC_READ_INDEX:
                *value = vga.dac_reading ? DAC_STATE_READING : DAC_STATE_WRITING;
                break;
            case DAC_WRITE_INDEX: *value = vga.dac_write_index; break;
            case DAC_DATA: *value = read_dac_data(); break;
            case MISC_OUTPUT_READ: *value = vga.misc_output; break;
            case GRAPHICS_INDEX: *value = vga.graphics_index; break;
            case GRAPHICS_DATA:
                *value = indexed(vga.graphics, VGA_GRAPHICS_REGS, vga.graphics_index);
                break;
            // The caller's value is left untouched when the port is not decoded.
            default: return false;
        }
    }
    return true;
}

}  // namespace sim
