// A model of the two cascaded 8259A interrupt controllers: the
// initialisation sequence, the masks and the end-of-interrupt commands.
// Requests, priorities and in-service bits are not modelled.
#pragma once
#include <stdint.h>

namespace sim {

// What the controller takes its next data-port write for.
enum class PicExpects { MASK, ICW2, ICW3, ICW4 };

struct PicState {
    uint8_t icw1;
    uint8_t vector_base;  // ICW2 with its low three bits cleared (8086 mode)
    uint8_t icw3;
    uint8_t icw4;
    uint8_t mask;         // OCW1: a set bit masks that line
    PicExpects expects;
    int init_sequences_completed;
    int non_specific_eois;  // OCW2 0x20
    int other_ocw2;         // any other OCW2 (specific EOI, rotation, ...)
    uint8_t ocw3;
};

extern PicState master_pic;
extern PicState slave_pic;

// The controllers as the BIOS leaves them: master on vectors 8-15, slave on
// 0x70-0x77, no initialisation seen yet.
void reset_pics();

bool pic_port_write(uint16_t port, uint8_t value);
bool pic_port_read(uint16_t port, uint8_t* value);

}  // namespace sim
