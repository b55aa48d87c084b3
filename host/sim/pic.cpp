/*
 * Runs each controller as a small state machine. A command-port write with bit 4 set begins
 * initialisation, and the data port then takes the following bytes in the order that the expects
 * field tracks, ending back at the mask. Both controllers go through the same functions and differ
 * only in the PicState passed and in their reset values.
 */
#include "host/sim/pic.h"

namespace sim {

PicState master_pic;
PicState slave_pic;

namespace {
constexpr uint16_t MASTER_COMMAND = 0x20;
constexpr uint16_t MASTER_DATA = 0x21;
constexpr uint16_t SLAVE_COMMAND = 0xA0;
constexpr uint16_t SLAVE_DATA = 0xA1;

constexpr uint8_t ICW1_START = 0x10;      // on the command port: begins initialisation
constexpr uint8_t ICW1_ICW4_NEEDED = 0x01;
constexpr uint8_t ICW1_SINGLE = 0x02;     // no cascade, so no ICW3
constexpr uint8_t OCW3_SELECT = 0x08;     // with bit 4 clear: OCW3, else OCW2
constexpr uint8_t OCW2_NON_SPECIFIC_EOI = 0x20;
constexpr uint8_t VECTOR_BASE_BITS = 0xF8;
// Whichever of IRR and ISR OCW3 selects reads empty: no line of this model
// ever raises a request.
constexpr uint8_t NOTHING_PENDING = 0x00;

constexpr uint8_t BIOS_MASTER_BASE = 0x08;
constexpr uint8_t BIOS_SLAVE_BASE = 0x70;
// Some lines open, some masked, as a BIOS may leave them; ICW1 clears both.
constexpr uint8_t BIOS_MASTER_MASK = 0xB8;
constexpr uint8_t BIOS_SLAVE_MASK = 0x8E;

// The order of the tests matters: bit 4 marks ICW1 whatever bit 3 holds, and only with both clear
// is the byte an OCW2. So 0x11 starts initialisation, while 0x20 counts as an end of interrupt.
// ICW1 is taken even halfway through a sequence; the counters and the old vector base survive it.
void command_write(PicState& pic, uint8_t value) {
    if (value & ICW1_START) {
        // ICW1 also clears the mask and restarts the sequence.
        pic.icw1 = value;
        pic.mask = 0;
        pic.icw3 = 0;
        pic.icw4 = 0;
        pic.expects = PicExpects::ICW2;
    } else if (value & OCW3_SELECT) {
        pic.ocw3 = value;
    } else if (value == OCW2_NON_SPECIFIC_EOI) {
        ++pic.non_specific_eois;
    } else {
        ++pic.other_ocw2;
    }
}

// From here data-port writes set the mask again, which stays 0, with every line open, until one
// comes.
void finish_init(PicState& pic) {
    pic.expects = PicExpects::MASK;
    ++pic.init_sequences_completed;
}

// Also the next step after ICW2 when ICW3 is skipped, so the ICW4 decision is made in one place.
void after_icw3(PicState& pic) {
    if (pic.icw1 & ICW1_ICW4_NEEDED) {
        pic.expects = PicExpects::ICW4;
    } else {
        finish_init(pic);
    }
}

// After ICW1 0x11 the port takes ICW2, ICW3 and ICW4, then masks. After 0x12, which is single and
// without ICW4, ICW2 alone completes the sequence.
void data_write(PicState& pic, uint8_t value) {
    switch (pic.expects) {
        case PicExpects::ICW2:
            pic.vector_base = value & VECTOR_BASE_BITS;
            if (pic.icw1 & ICW1_SINGLE) {
                after_icw3(pic);
            } else {
                pic.expects = PicExpects::ICW3;
            }
            break;
        case PicExpects::ICW3:
            pic.icw3 = value;
            after_icw3(pic);
            break;
        case PicExpects::ICW4:
            pic.icw4 = value;
            finish_init(pic);
            break;
        case PicExpects::MASK: pic.mask = value; break;
    }
}

// A data-port write before any ICW1 therefore changes the mask, not the vector base.
void reset_pic(PicState& pic, uint8_t base, uint8_t mask) {
    pic = PicState{};
    pic.vector_base = base;
    pic.mask = mask;
    pic.expects = PicExpects::MASK;
}
}  // namespace

void reset_pics() {
    reset_pic(master_pic, BIOS_MASTER_BASE, BIOS_MASTER_MASK);
    reset_pic(slave_pic, BIOS_SLAVE_BASE, BIOS_SLAVE_MASK);
}

bool pic_port_write(uint16_t port, uint8_t value) {
    switch (port) {
        case MASTER_COMMAND: command_write(master_pic, value); return true;
        case MASTER_DATA: data_write(master_pic, value); return true;
        case SLAVE_COMMAND: command_write(slave_pic, value); return true;
        case SLAVE_DATA: data_write(slave_pic, value); return true;
        default: return false;
    }
}

bool pic_port_read(uint16_t port, uint8_t* value) {
    switch (port) {
        case MASTER_COMMAND: *value = NOTHING_PENDING; return true;
        // Reads give the mask even in the middle of initialisation, and do not advance the
        // sequence.
        case MASTER_DATA: *value = master_pic.mask; return true;
        case SLAVE_COMMAND: *value = NOTHING_PENDING; return true;
        case SLAVE_DATA: *value = slave_pic.mask; return true;
        default: return false;
    }
}

}  // namespace sim
