// The simulated PC's chip models. Programme tests read their results through
// these models, so a fault here would make the core look wrong (or right).

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "gfx/back_buffer.h"
#include "host/sim/harness.h"
#include "hw/cpu.h"
#include "hw/display.h"
#include "hw/interrupts.h"
#include "hw/keyboard.h"
#include "hw/ports.h"
#include "hw/timer.h"
#include "hw/video_memory.h"

namespace {

using sim::PortWrite;

// Order matters: index and data ports work in pairs, and the chips remember the last index between
// writes.
void write_all(const std::vector<PortWrite>& writes) {
    for (const PortWrite& w : writes) outb(w.port, w.value);
}

// Bit 7 of the index port is the NMI disable bit and not part of the register number, so 0x8B
// selects register 0x0B. The call leaves that index selected and the NMI bit set.
uint8_t read_cmos(uint8_t reg) {
    outb(0x70, reg | 0x80u);
    return uint8_t(inb(0x71));
}

// ---- the I/O bus ----

TEST(SimPorts, WritesAreLoggedInOrderWithPortAndValueCut) {
    // The chip models are global, so tests begin with a power-on; otherwise the log and registers
    // would still hold what an earlier test left.
    sim::power_on();
    outb(0x80, 0x12);        // POST code port: nobody decodes it, still logged
    outb(0x3C8, 0x105);      // only the low 8 bits reach the port
    outb(0x103C9, 0x2A);     // I/O addresses are 16 bits
    const std::vector<PortWrite>& log = sim::port_writes();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].port, 0x80);
    EXPECT_EQ(log[0].value, 0x12);
    EXPECT_EQ(log[1].port, 0x3C8);
    EXPECT_EQ(log[1].value, 0x05);
    EXPECT_EQ(log[2].port, 0x3C9);
    // Both cuts show here together: index 0x105 became 5 and port 0x103C9 became 0x3C9, so the
    // byte is the red of entry 5.
    EXPECT_EQ(sim::vga.dac[5][0], 0x2A);
    EXPECT_EQ(sim::values_written_to(0x3C8), std::vector<uint8_t>{0x05});

    sim::clear_port_writes();
    EXPECT_TRUE(sim::port_writes().empty());
}

TEST(SimPorts, UndecodedPortsReadAllOnes) {
    sim::power_on();
    // 0x3B5 belongs to the monochrome addressing, which is not selected at power-on; 0x43 and 0x70
    // are written to but give nothing back.
    for (uint32_t port : {0x80u, 0x1234u, 0x3B5u, 0x43u, 0x70u}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(inb(port), 0xFFu);
    }
}

// ---- the DAC ----

struct DacEntry {
    int index;
    uint8_t red, green, blue;
};

// One run of writes from power-on, the entries it must leave, and the index that 0x3C8 must then
// report.
struct DacCase {
    const char* what;
    std::vector<PortWrite> writes;
    std::vector<DacEntry> expected;
    uint8_t write_index_after;
};

// Three writes to 0x3C9 fill one entry and move the index on by one, modulo 256. In the last case
// 40 and 41 are left without a blue; if the new index did not restart the component count, 1 would
// count as blue and 2 and 3 would spill into entry 8, which is why that entry is expected to be
// black.
TEST(SimDac, WritesAutoIncrementAndKeepSixBits) {
    const DacCase cases[] = {
        {"components masked to 6 bits",
         {{0x3C8, 5}, {0x3C9, 0xFF}, {0x3C9, 0x40}, {0x3C9, 0x3F}},
         {{5, 63, 0, 63}},
         6},
        {"two entries in a row",
         {{0x3C8, 10}, {0x3C9, 1}, {0x3C9, 2}, {0x3C9, 3}, {0x3C9, 4}, {0x3C9, 5}, {0x3C9, 6}},
         {{10, 1, 2, 3}, {11, 4, 5, 6}},
         12},
        {"entry 255 wraps to 0",
         {{0x3C8, 255}, {0x3C9, 7}, {0x3C9, 8}, {0x3C9, 9}, {0x3C9, 10}, {0x3C9, 11}, {0x3C9, 12}},
         {{255, 7, 8, 9}, {0, 10, 11, 12}},
         1},
        {"a new write index starts again at red",
         {{0x3C8, 7}, {0x3C9, 40}, {0x3C9, 41}, {0x3C8, 7}, {0x3C9, 1}, {0x3C9, 2}, {0x3C9, 3}},
         {{7, 1, 2, 3}, {8, 0, 0, 0}},
         8},
    };
    for (const DacCase& c : cases) {
        SCOPED_TRACE(c.what);
        sim::power_on();
        write_all(c.writes);
        for (const DacEntry& e : c.expected) {
            SCOPED_TRACE(e.index);
            EXPECT_EQ(sim::vga.dac[e.index][0], e.red);
            EXPECT_EQ(sim::vga.dac[e.index][1], e.green);
            EXPECT_EQ(sim::vga.dac[e.index][2], e.blue);
        }
        // The index has already moved past the last complete entry: two entries from 10 on leave
        // 12.
        EXPECT_EQ(inb(0x3C8), c.write_index_after);
    }
}

TEST(SimDac, ReadBackFollowsTheReadIndex) {
    sim::power_on();
    // Fills entries 200 and 201, after which the write index stands at 202; the read below
    // therefore has to set its own start.
    write_all({{0x3C8, 200}, {0x3C9, 11}, {0x3C9, 22}, {0x3C9, 33}, {0x3C9, 44}, {0x3C9, 55},
               {0x3C9, 66}});
    EXPECT_EQ(inb(0x3C7), 0x00u);  // write mode
    // Writing 0x3C7 selects the entry to read and switches the DAC to read mode; each third read
    // then moves on to the next entry.
    outb(0x3C7, 200);
    EXPECT_EQ(inb(0x3C7), 0x03u);  // read mode
    std::vector<uint32_t> read;
    for (int i = 0; i < 6; ++i) read.push_back(inb(0x3C9));
    // 66 is 0x42, which needs seven bits, so the six bits kept read back as 2.
    EXPECT_EQ(read, (std::vector<uint32_t>{11, 22, 33, 44, 55, 66 & 0x3F}));
}

// ---- the attribute controller ----

struct AttributeOp {
    bool reset_flip_flop;  // read 0x3DA instead of writing
    uint8_t value;         // written to 0x3C0
};

// The register checked need not be the one written last: some cases look at a register that must
// have kept its power-on value, such as 0x0C in 0x10.
struct AttributeCase {
    const char* what;
    std::vector<AttributeOp> ops;
    int reg;
    uint8_t expected;
    bool palette_source_after;
};

// Port 0x3C0 takes index and data in turn, and a read of 0x3DA makes the next write an index.
// Without that read, the writes 0x10, 0x12, 0x0A mean index 0x10, data 0x12, index 0x0A, so
// register 0x10 ends as 0x12. Bit 5 of the index is no part of the register number: 0x23 names
// register 3 and locks the palette at the same time.
TEST(SimAttribute, FlipFlopAndPaletteSource) {
    constexpr bool RESET = true;
    constexpr bool WRITE = false;
    const AttributeCase cases[] = {
        {"index then data", {{WRITE, 0x10}, {WRITE, 0x41}}, 0x10, 0x41, false},
        {"pairs follow each other without a reset",
         {{WRITE, 0x11}, {WRITE, 0x05}, {WRITE, 0x13}, {WRITE, 0x07}}, 0x13, 0x07, false},
        {"a reset after a lone index write makes the next write an index",
         {{WRITE, 0x10}, {RESET, 0}, {WRITE, 0x12}, {WRITE, 0x0A}}, 0x12, 0x0A, false},
        {"the lone index write left its register alone",
         {{WRITE, 0x10}, {RESET, 0}, {WRITE, 0x12}, {WRITE, 0x0A}}, 0x10, 0x0C, false},
        {"without the reset the data lands in the register named by the data before",
         {{WRITE, 0x10}, {WRITE, 0x12}, {WRITE, 0x0A}}, 0x10, 0x12, false},
        {"palette registers are locked while bit 5 is set",
         {{WRITE, 0x23}, {WRITE, 0x3F}}, 0x03, 0x03, true},
        {"registers from 0x10 up stay writable with bit 5 set",
         {{WRITE, 0x30}, {WRITE, 0x41}}, 0x10, 0x41, true},
        {"the index write 0x20 alone turns the display on",
         {{RESET, 0}, {WRITE, 0x00}, {WRITE, 0x00}, {RESET, 0}, {WRITE, 0x20}}, 0x00, 0x00, true},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.what);
        sim::power_on();
        // Puts the flip-flop in a known position, so the first write of each case is an index.
        inb(0x3DA);
        for (const AttributeOp& op : c.ops) {
            if (op.reset_flip_flop) {
                inb(0x3DA);
            } else {
                outb(0x3C0, op.value);
            }
        }
        EXPECT_EQ(sim::vga.attribute[c.reg], c.expected);
        // Bit 5 comes from the latest index write, so a case that ends with a data write is judged
        // by the index before it.
        EXPECT_EQ((sim::vga.attribute_index & 0x20) != 0, c.palette_source_after);
    }
}

// ---- the CRT controller ----

struct CrtcCase {
    const char* what;
    // When false, registers 0 to 7 are still locked as the BIOS left them, and expected is the old
    // value for those.
    bool unlock_first;  // clear bit 7 of register 0x11
    uint8_t index;
    uint8_t value;
    uint8_t expected;
};

// Bit 7 of register 0x11 locks registers 0 to 7, apart from bit 4 of the overflow register 7.
// Writing 0 there while locked gives 0x0F: bit 4 is cleared and the low four bits stay.
TEST(SimCrtc, Register17Bit7ProtectsRegisters0To7) {
    // Power-on holds the BIOS text mode, whose register 0x11 is 0x8E.
    const CrtcCase cases[] = {
        {"protected register 0", false, 0x00, 0x11, 0x5F},
        {"protected register 4", false, 0x04, 0x54, 0x55},
        {"overflow keeps all but line compare bit 8", false, 0x07, 0x00, 0x0F},
        {"register 8 is outside the protection", false, 0x08, 0x21, 0x21},
        {"register 0x11 itself is outside the protection", false, 0x11, 0x0E, 0x0E},
        {"unlocked register 0", true, 0x00, 0x11, 0x11},
        {"unlocked overflow", true, 0x07, 0x00, 0x00},
    };
    for (const CrtcCase& c : cases) {
        SCOPED_TRACE(c.what);
        sim::power_on();
        ASSERT_EQ(sim::vga.crtc[0x11], 0x8E);
        // 0x0E is the power-on 0x8E without bit 7. Register 0x11 lies outside its own lock, so
        // this write gets through.
        if (c.unlock_first) write_all({{0x3D4, 0x11}, {0x3D5, 0x0E}});
        write_all({{0x3D4, c.index}, {0x3D5, c.value}});
        EXPECT_EQ(sim::vga.crtc[c.index], c.expected);
        // The same value must also come back through the ports, not just stand in the model's
        // array.
        outb(0x3D4, c.index);
        EXPECT_EQ(inb(0x3D5), c.expected);
    }
}

TEST(SimCrtc, MiscOutputBit0MovesTheControllerToMonochromePorts) {
    sim::power_on();
    // With bit 0 clear the CRT controller answers at 0x3B4 and 0x3B5 instead of 0x3D4 and 0x3D5.
    // The register is written at 0x3C2 but read at 0x3CC.
    outb(0x3C2, 0x62);  // bit 0 clear: monochrome addressing
    EXPECT_EQ(inb(0x3CC), 0x62u);
    write_all({{0x3D4, 0x13}, {0x3D5, 0x11}});
    // The pair sent to the colour ports reached nobody, so the power-on value stands; the same
    // pair sent to the monochrome ports takes effect.
    EXPECT_EQ(sim::vga.crtc[0x13], 0x28);
    write_all({{0x3B4, 0x13}, {0x3B5, 0x11}});
    EXPECT_EQ(sim::vga.crtc[0x13], 0x11);
    outb(0x3C0, 0x10);  // an index write...
    inb(0x3DA);         // ...not undone here any more
    outb(0x3C0, 0x41);
    // The status port moved away from 0x3DA as well, so the read did not reset the flip-flop and
    // 0x41 was taken as data for register 0x10.
    EXPECT_EQ(sim::vga.attribute[0x10], 0x41);
}

// ---- the mode 13h check ----

void program_mode_13h_without_unlocking() {
    outb(0x3C2, sim::MODE_13H_MISC_OUTPUT);
    for (uint8_t i = 0; i < sim::VGA_SEQUENCER_REGS; ++i) {
        write_all({{0x3C4, i}, {0x3C5, sim::MODE_13H_SEQUENCER[i]}});
    }
    // Ascending order reaches register 0x11 after registers 0 to 7, so those are written while the
    // power-on lock still holds and keep their text mode values. The check below first names
    // crtc[4], as 0 to 3 are the same in both modes.
    for (uint8_t i = 0; i < sim::VGA_CRTC_REGS; ++i) {
        write_all({{0x3D4, i}, {0x3D5, sim::MODE_13H_CRTC[i]}});
    }
    for (uint8_t i = 0; i < sim::VGA_GRAPHICS_REGS; ++i) {
        write_all({{0x3CE, i}, {0x3CF, sim::MODE_13H_GRAPHICS[i]}});
    }
    for (uint8_t i = 0; i < sim::VGA_ATTRIBUTE_REGS; ++i) {
        // Makes the next write an index whatever came before, so an index and its data cannot swap
        // places.
        inb(0x3DA);
        write_all({{0x3C0, i}, {0x3C0, sim::MODE_13H_ATTRIBUTE[i]}});
    }
    inb(0x3DA);
    // The index writes in the loop have bit 5 clear, which leaves the palette writable but the
    // screen blank; this index write sets the bit and turns the display on.
    outb(0x3C0, 0x20);
}

// The program is a plain function pointer, so the lambdas in the table cannot capture anything. An
// empty mismatch means the registers match mode 13h.
struct ModeCase {
    const char* what;
    void (*program)();
    const char* mismatch;
};

// The check stops at its first difference, so a case gets one message even where several registers
// differ. Array indexes appear in decimal: crtc[17] is register 0x11.
TEST(SimModeCheck, NamesTheFirstRegisterThatDiffers) {
    const ModeCase cases[] = {
        {"the core's set_video_mode", set_video_mode, ""},
        {"power-on: the BIOS text mode", [] {}, "misc_output[0] is 0x67, mode 13h has 0x63"},
        {"the CRTC table written while still protected", program_mode_13h_without_unlocking,
         "crtc[4] is 0x55, mode 13h has 0x54"},
        {"one graphics register changed afterwards",
         [] {
             set_video_mode();
             write_all({{0x3CE, 5}, {0x3CF, 0x00}});
         },
         "graphics[5] is 0x00, mode 13h has 0x40"},
        {"the CRTC locked again",
         [] {
             set_video_mode();
             write_all({{0x3D4, 0x11}, {0x3D5, 0x8E}});
         },
         "crtc[17] is 0x8E, mode 13h has 0x0E"},
        {"the display left blanked",
         [] {
             set_video_mode();
             inb(0x3DA);
             // An index write with bit 5 clear and no data after it: the registers keep their mode
             // 13h values, yet the screen is blank.
             outb(0x3C0, 0x00);
         },
         "attribute index bit 5 is clear: the display is blanked"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        sim::power_on();
        c.program();
        EXPECT_EQ(sim::mode_13h_mismatch(), c.mismatch);
        EXPECT_EQ(sim::display_is_mode_13h(), std::string(c.mismatch).empty());
    }
}

// ---- the interrupt controllers ----

struct PicCase {
    const char* what;
    // The first byte, sent to the command port. Bit 0 announces an ICW4 and bit 1 means a single
    // controller without ICW3, so this byte decides how many data writes the sequence needs.
    uint8_t icw1;
    // Bytes for the data port, one address above the command port. What each one means depends on
    // how far the sequence has come.
    std::vector<uint8_t> data_writes;
    uint8_t base;
    uint8_t icw3;
    uint8_t icw4;
    // What the next data write would be taken as; MASK once the sequence is complete.
    sim::PicExpects expects;
    int completed;
    uint8_t mask;
};

// The data port takes ICW2, then ICW3 and ICW4 if ICW1 called for them, and after that the
// interrupt mask. ICW2 gives the vector base without its low three bits, which carry the line
// number: 0x2D becomes 0x28. With 0x13 there is no ICW3, so the second byte, 0x01, is ICW4.
TEST(SimPic, InitialisationSequenceYieldsBaseAndMask) {
    using sim::PicExpects;
    const PicCase cases[] = {
        {"cascade with ICW4, then a mask", 0x11, {0x20, 0x04, 0x01, 0xFB}, 0x20, 0x04, 0x01,
         PicExpects::MASK, 1, 0xFB},
        {"the low three bits of ICW2 are not part of the base", 0x11, {0x2D, 0x02, 0x01},
         0x28, 0x02, 0x01, PicExpects::MASK, 1, 0x00},
        {"single: no ICW3, the second write is ICW4", 0x13, {0x30, 0x01, 0xFE}, 0x30, 0x00,
         0x01, PicExpects::MASK, 1, 0xFE},
        {"cascade without ICW4: done after ICW3", 0x10, {0x48, 0x02, 0x7F}, 0x48, 0x02, 0x00,
         PicExpects::MASK, 1, 0x7F},
        {"stopped before ICW4", 0x11, {0x20, 0x04}, 0x20, 0x04, 0x00, PicExpects::ICW4, 0,
         0x00},
        {"ICW1 alone clears the mask", 0x11, {}, 0x00, 0x00, 0x00, PicExpects::ICW2, 0, 0x00},
    };
    struct Controller {
        uint16_t command;
        sim::PicState* state;
        uint8_t bios_base;
    };
    // Both controllers go through the same cases; they differ in their ports and in the base the
    // BIOS gave them.
    const Controller controllers[] = {{0x20, &sim::master_pic, 0x08}, {0xA0, &sim::slave_pic, 0x70}};
    for (const Controller& pic : controllers) {
        for (const PicCase& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(pic.command);
            sim::power_on();
            outb(pic.command, c.icw1);
            for (uint8_t value : c.data_writes) outb(pic.command + 1u, value);
            // A sequence stopped after ICW1 keeps the base from before.
            uint8_t base = c.data_writes.empty() ? pic.bios_base : c.base;
            EXPECT_EQ(pic.state->vector_base, base);
            EXPECT_EQ(pic.state->icw3, c.icw3);
            EXPECT_EQ(pic.state->icw4, c.icw4);
            EXPECT_EQ(pic.state->expects, c.expects);
            EXPECT_EQ(pic.state->init_sequences_completed, c.completed);
            EXPECT_EQ(pic.state->mask, c.mask);
            // Reading the data port gives the mask even when the sequence stopped halfway.
            EXPECT_EQ(inb(pic.command + 1u), c.mask);
        }
    }
}

TEST(SimPic, PowerOnIsTheBiosMapping) {
    sim::power_on();
    EXPECT_EQ(sim::master_pic.vector_base, 0x08);
    EXPECT_EQ(sim::slave_pic.vector_base, 0x70);
    // The mapping is there from the start, but the setup behind it is not counted, so the counter
    // shows just the programme's own sequences.
    EXPECT_EQ(sim::master_pic.init_sequences_completed, 0);
    EXPECT_EQ(sim::slave_pic.init_sequences_completed, 0);
}

TEST(SimPic, CountsNonSpecificEndsOfInterruptPerController) {
    sim::power_on();
    write_all({{0x20, 0x20}, {0x20, 0x20}, {0xA0, 0x20}, {0x20, 0x0B}, {0x20, 0x62}});
    EXPECT_EQ(sim::master_pic.non_specific_eois, 2);
    EXPECT_EQ(sim::master_pic.other_ocw2, 1);  // 0x62: specific EOI of line 2
    EXPECT_EQ(sim::master_pic.ocw3, 0x0B);
    EXPECT_EQ(sim::slave_pic.non_specific_eois, 1);
    EXPECT_EQ(sim::slave_pic.other_ocw2, 0);
}

// ---- the interval timer ----

struct PitCase {
    const char* what;
    std::vector<PortWrite> writes;
    uint8_t mode;
    sim::PitAccess access;
    bool bcd;
    uint16_t reload;
    // Counts complete reload values, so a low byte still waiting for its high byte adds nothing.
    int reloads_written;
};

// A control word holds the channel in bits 7-6, the access in bits 5-4, the mode in bits 3-1 and
// BCD in bit 0. 0x34 is thus channel 0, low then high, mode 2, and the bytes 0xAE and 0x4D make
// 0x4DAE. 0xB6 addresses channel 2, so channel 0 keeps its power-on settings. Access 0, as in
// 0x00, is the latch command.
TEST(SimPit, ControlWordAndReloadBytes) {
    using sim::PitAccess;
    const PitCase cases[] = {
        {"mode 2, low then high", {{0x43, 0x34}, {0x40, 0xAE}, {0x40, 0x4D}}, 2,
         PitAccess::LOW_THEN_HIGH, false, 0x4DAE, 1},
        {"low byte alone loads nothing yet", {{0x43, 0x34}, {0x40, 0xAE}}, 2,
         PitAccess::LOW_THEN_HIGH, false, 0x0000, 0},
        {"a control word restarts the byte pair",
         {{0x43, 0x34}, {0x40, 0x11}, {0x43, 0x34}, {0x40, 0xAE}, {0x40, 0x4D}}, 2,
         PitAccess::LOW_THEN_HIGH, false, 0x4DAE, 1},
        {"low byte only", {{0x43, 0x14}, {0x40, 0x12}}, 2, PitAccess::LOW_BYTE, false, 0x0012, 1},
        {"high byte only", {{0x43, 0x24}, {0x40, 0x12}}, 2, PitAccess::HIGH_BYTE, false, 0x1200,
         1},
        {"mode 6 is mode 2", {{0x43, 0x3C}}, 2, PitAccess::LOW_THEN_HIGH, false, 0x0000, 0},
        {"mode 7 is mode 3, BCD", {{0x43, 0x3F}}, 3, PitAccess::LOW_THEN_HIGH, true, 0x0000, 0},
        {"a latch command changes no setting",
         {{0x43, 0x34}, {0x40, 0xAE}, {0x40, 0x4D}, {0x43, 0x00}}, 2, PitAccess::LOW_THEN_HIGH,
         false, 0x4DAE, 1},
        {"another channel's control word leaves channel 0 alone", {{0x43, 0xB6}}, 3,
         PitAccess::LOW_THEN_HIGH, false, 0x0000, 0},
    };
    for (const PitCase& c : cases) {
        SCOPED_TRACE(c.what);
        sim::power_on();
        write_all(c.writes);
        // Channel 0 is the one checked in all cases, also where the control word was meant for
        // another channel.
        const sim::PitChannel& channel = sim::pit[0];
        EXPECT_EQ(channel.mode, c.mode);
        EXPECT_EQ(channel.access, c.access);
        EXPECT_EQ(channel.bcd, c.bcd);
        EXPECT_EQ(channel.reload, c.reload);
        EXPECT_EQ(channel.reloads_written, c.reloads_written);
    }
}

TEST(SimPit, ReloadReadsBackLowThenHigh) {
    sim::power_on();
    write_all({{0x43, 0x34}, {0x40, 0xAE}, {0x40, 0x4D}});
    // The reads alternate between low and high byte like the writes. The model returns the reload
    // value itself, not a count running down.
    EXPECT_EQ(inb(0x40), 0xAEu);
    EXPECT_EQ(inb(0x40), 0x4Du);
}

// ---- the real-time clock ----

struct CmosRegister {
    uint8_t reg;
    uint8_t value;
};

TEST(SimCmos, DefaultDateInBcd24Hour) {
    sim::power_on();
    // The power-on clock stands at Sunday 2026-12-20, 12:34:56. The digits are BCD, so 0x56 means
    // 56, and the year is split between register 0x09 and the century in 0x32.
    const CmosRegister expected[] = {
        {0x00, 0x56}, {0x02, 0x34}, {0x04, 0x12}, {0x06, 0x01}, {0x07, 0x20}, {0x08, 0x12},
        {0x09, 0x26}, {0x0A, 0x26}, {0x0B, 0x02}, {0x0D, 0x80}, {0x32, 0x20},
    };
    for (const CmosRegister& r : expected) {
        SCOPED_TRACE(r.reg);
        EXPECT_EQ(read_cmos(r.reg), r.value);
    }
}

TEST(SimCmos, SetDateTimeStoresBcdAndWeekday) {
    sim::power_on();
    // The weekday is not passed in: the model works it out from the date and stores 5 for
    // Thursday.
    sim::set_cmos_date_time(2024, 2, 29, 23, 59, 7);
    const CmosRegister expected[] = {
        {0x00, 0x07}, {0x02, 0x59}, {0x04, 0x23}, {0x06, 0x05},  // Thursday
        {0x07, 0x29}, {0x08, 0x02}, {0x09, 0x24}, {0x32, 0x20},
    };
    for (const CmosRegister& r : expected) {
        SCOPED_TRACE(r.reg);
        EXPECT_EQ(read_cmos(r.reg), r.value);
    }
}

struct WeekdayCase {
    int year, month, day;
    int weekday;  // 1 = Sunday
};

// The last two dates show the century rule: Sunday 28 February 2100 is followed by Monday 1 March.
// Counting 2100 as a leap year would make that Monday a Tuesday.
TEST(SimCmos, DayOfWeek) {
    const WeekdayCase cases[] = {
        {2026, 12, 20, 1},  // Sunday
        {2024, 2, 29, 5},   // leap day, Thursday
        {2000, 2, 29, 3},   // leap day of a century divisible by 400, Tuesday
        {2028, 2, 29, 3},   // Tuesday
        {2023, 1, 1, 1},    // January counts with the year before: Sunday
        {1999, 12, 31, 6},  // Friday
        {2100, 2, 28, 1},   // Sunday
        {2100, 3, 1, 2},    // 2100 has no leap day: Monday
    };
    for (const WeekdayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(sim::day_of_week(c.year, c.month, c.day), c.weekday);
    }
}

struct ValidityCase {
    int year, month, day, hour, minute, second;
    bool valid;
};

// Each refused case breaks one field and keeps the others valid, so a failure points at a single
// rule. Both ends are covered, such as day 0 and month 13; second 60 is refused too, so leap
// seconds cannot be set.
TEST(SimCmos, ValidDateTime) {
    const ValidityCase cases[] = {
        {2024, 2, 29, 0, 0, 0, true},    {2023, 2, 29, 0, 0, 0, false},
        {2100, 2, 29, 0, 0, 0, false},   {2000, 2, 29, 0, 0, 0, true},
        {2026, 4, 31, 0, 0, 0, false},   {2026, 12, 31, 23, 59, 59, true},
        {2026, 13, 1, 0, 0, 0, false},   {2026, 1, 0, 0, 0, 0, false},
        {2026, 1, 1, 24, 0, 0, false},   {2026, 1, 1, 0, 60, 0, false},
        {2026, 1, 1, 0, 0, 60, false},
    };
    for (const ValidityCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " "
                                        << c.hour << ":" << c.minute << ":" << c.second);
        EXPECT_EQ(sim::valid_date_time(c.year, c.month, c.day, c.hour, c.minute, c.second),
                  c.valid);
    }
}

// Bit 1 of status register B selects the 24-hour clock and bit 2 selects binary instead of BCD.
struct HourFormatCase {
    uint8_t status_b;
    int hour;
    uint8_t stored;
};

// In 12-hour form bit 7 marks the afternoon: 13 becomes 1 with the bit set, 0x81 in BCD, and 23
// becomes 11, 0x8B in binary. Hours 0 and 12 are both stored as 12, told apart by that bit alone:
// 0x12 and 0x92.
TEST(SimCmos, HourFollowsStatusRegisterB) {
    const HourFormatCase cases[] = {
        {0x02, 13, 0x13},  // BCD, 24-hour
        {0x00, 13, 0x81},  // BCD, 12-hour: 1 PM
        {0x00, 0, 0x12},   // midnight is 12 AM
        {0x00, 12, 0x92},  // noon is 12 PM
        {0x06, 13, 0x0D},  // binary, 24-hour
        {0x04, 23, 0x8B},  // binary, 12-hour: 11 PM
    };
    for (const HourFormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "B=" << int(c.status_b) << " hour " << c.hour);
        sim::power_on();
        // The format has to be chosen first, because the hour is encoded when the clock is set.
        write_all({{0x70, 0x0B}, {0x71, c.status_b}});
        sim::set_cmos_date_time(2026, 12, 20, c.hour, 0, 0);
        EXPECT_EQ(read_cmos(0x04), c.stored);
    }
}

TEST(SimCmos, IndexBit7IsRememberedAsNmiDisable) {
    sim::power_on();
    // One write does two things: bit 7 is kept as the NMI flag and the rest selects register 4,
    // the hour. The second write, without the bit, clears the flag again.
    outb(0x70, 0x84);
    EXPECT_TRUE(sim::cmos.nmi_disabled);
    EXPECT_EQ(sim::cmos.index, 0x04);
    EXPECT_EQ(inb(0x71), 0x12u);
    outb(0x70, 0x02);
    EXPECT_FALSE(sim::cmos.nmi_disabled);
    EXPECT_EQ(inb(0x71), 0x34u);
}

TEST(SimCmos, StatusCAndDAreReadOnly) {
    sim::power_on();
    write_all({{0x70, 0x0D}, {0x71, 0x00}, {0x70, 0x0C}, {0x71, 0xFF}});
    // The writes of 0x00 and 0xFF above must leave no trace: register 0x0D still reports valid
    // contents with its bit 7, and 0x0C is still 0.
    EXPECT_EQ(read_cmos(0x0D), 0x80);
    EXPECT_EQ(read_cmos(0x0C), 0x00);
}

// ---- from DAC levels to RGB ----

struct WideningCase {
    uint8_t level;
    uint8_t repeated;  // (c << 2) | (c >> 4)
    uint8_t qemu;      // (c << 2) | (c & 1) * 3
};

// Both formulas map 0 to 0 and 63 to 255 but differ between. Level 16 gives 64 | 1 = 65 by
// repeating the top bits and 64 by the other, as its lowest bit is 0; level 1 gives 4 and 4 + 3 =
// 7.
TEST(SimWidening, SixBitLevelsToEightBits) {
    const WideningCase cases[] = {
        {0, 0, 0},       {1, 4, 7},       {16, 65, 64},    {31, 125, 127},
        {32, 130, 128},  {48, 195, 192},  {62, 251, 248},  {63, 255, 255},
    };
    for (const WideningCase& c : cases) {
        SCOPED_TRACE(int(c.level));
        EXPECT_EQ(sim::widen_level(c.level), c.repeated);
        EXPECT_EQ(sim::widen_level_qemu(c.level), c.qemu);
    }
}

TEST(SimWidening, ScreenGoesThroughPixelMaskAndDac) {
    sim::power_on();
    // Widened by repetition, entry 0x05 becomes (255, 130, 4) and entry 0x35 below becomes (40,
    // 81, 121).
    write_all({{0x3C8, 0x05}, {0x3C9, 63}, {0x3C9, 32}, {0x3C9, 1}});
    write_all({{0x3C8, 0x35}, {0x3C9, 10}, {0x3C9, 20}, {0x3C9, 30}});
    // video_memory is made of 32-bit words, while mode 13h has one byte for each pixel, hence the
    // cast.
    uint8_t* pixels = reinterpret_cast<uint8_t*>(video_memory);
    pixels[0] = 0x05;
    pixels[321] = 0x35;  // (1, 1)

    std::vector<uint8_t> rgb = sim::screen_rgb();
    ASSERT_EQ(rgb.size(), size_t(sim::RGB_FRAME_BYTES));
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3),
              (std::vector<uint8_t>{255, 130, 4}));
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + 321 * 3, rgb.begin() + 322 * 3),
              (std::vector<uint8_t>{40, 81, 121}));
    std::vector<uint8_t> qemu = sim::screen_rgb(sim::Widening::QEMU);
    EXPECT_EQ(std::vector<uint8_t>(qemu.begin(), qemu.begin() + 3),
              (std::vector<uint8_t>{255, 128, 7}));

    // The mask is applied when a pixel is looked up: 0x35 & 0x0F = 0x05. The pixel byte and the
    // DAC entries stay as they are, so a new conversion is enough to see the change.
    outb(0x3C6, 0x0F);  // pixel mask: 0x35 now selects entry 0x05
    rgb = sim::screen_rgb();
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + 321 * 3, rgb.begin() + 322 * 3),
              (std::vector<uint8_t>{255, 130, 4}));
}

// ---- the keyboard ----

struct KeyCase {
    sim::Key key;
    bool press;
    // The arrow keys send the prefix 0xE0 before their code, so they raise two interrupts where a
    // letter raises one.
    int bytes;         // interrupts raised
    uint8_t last_byte;
    volatile int32_t* flag;
};

// A release sends the press code with bit 7 set: W goes from 0x11 to 0x91 and the right arrow from
// 0x4D to 0xCD. The flag starts out opposite to the state the key must leave it in, so a handler
// that did nothing would fail.
TEST(SimKeyboard, KeysSendSetOneCodesOneInterruptPerByte) {
    using sim::Key;
    const KeyCase cases[] = {
        {Key::W, true, 1, 0x11, &key_w},          {Key::A, true, 1, 0x1E, &key_a},
        {Key::S, true, 1, 0x1F, &key_s},          {Key::D, true, 1, 0x20, &key_d},
        {Key::UP, true, 2, 0x48, &key_up},        {Key::DOWN, true, 2, 0x50, &key_down},
        {Key::LEFT, true, 2, 0x4B, &key_left},    {Key::RIGHT, true, 2, 0x4D, &key_right},
        {Key::W, false, 1, 0x91, &key_w},         {Key::RIGHT, false, 2, 0xCD, &key_right},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte " << int(c.last_byte));
        sim::power_on();
        *c.flag = c.press ? 0 : 1;
        // Power-on leaves interrupts disabled, so they are turned on before a key is sent.
        enable_interrupts();
        if (c.press) {
            sim::press_key(c.key);
        } else {
            sim::release_key(c.key);
        }
        EXPECT_EQ(sim::keyboard.bytes_delivered, c.bytes);
        // Reading the data port marks the byte as taken but does not erase it, so the last one can
        // still be compared here.
        EXPECT_EQ(sim::keyboard.data, c.last_byte);
        EXPECT_EQ(*c.flag, c.press ? 1 : 0);
        // Each byte is its own interrupt, each with the stub's end of interrupt.
        EXPECT_EQ(sim::master_pic.non_specific_eois, c.bytes);
        EXPECT_TRUE(sim::cpu.interrupts_enabled);
        EXPECT_FALSE(sim::keyboard.output_full);  // the handler read the byte
        EXPECT_EQ(inb(0x64) & 0x01u, 0u);
    }
}

// Names are lower case and matched exactly, so "W" and the empty string are unknown. The key given
// for an unknown name is filler and is not compared.
TEST(SimKeyboard, KeyNames) {
    struct NameCase {
        const char* name;
        bool known;
        sim::Key key;
    };
    const NameCase cases[] = {
        {"w", true, sim::Key::W},         {"a", true, sim::Key::A},
        {"s", true, sim::Key::S},         {"d", true, sim::Key::D},
        {"up", true, sim::Key::UP},       {"down", true, sim::Key::DOWN},
        {"left", true, sim::Key::LEFT},   {"right", true, sim::Key::RIGHT},
        {"x", false, sim::Key::W},        {"", false, sim::Key::W},
        {"W", false, sim::Key::W},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Key key = sim::Key::RIGHT;
        EXPECT_EQ(sim::key_by_name(c.name, &key), c.known);
        if (c.known) {
            EXPECT_EQ(key, c.key);
        }
    }
}

TEST(SimKeyboard, ScanCodeWaitsOnTheDataPort) {
    sim::power_on();
    // Puts the byte straight into the model, without an interrupt, so no handler can read it
    // before the test does. Bit 0 of port 0x64 tells that a byte is waiting, and the read of 0x60
    // clears it.
    sim::keyboard.data = 0x2A;
    sim::keyboard.output_full = true;
    EXPECT_EQ(inb(0x64) & 0x01u, 1u);
    EXPECT_EQ(inb(0x60), 0x2Au);
    EXPECT_EQ(inb(0x64) & 0x01u, 0u);
}

// ---- the processor ----

TEST(SimCpu, LoadIdtCopiesTheDescriptor) {
    sim::power_on();
    // 2047 is the limit of a full table: 256 gates of 8 bytes, less one.
    idt_descriptor.limit = 2047;
    idt_descriptor.base = 0x12345678;
    load_idt();
    idt_descriptor.base = 0;  // the register keeps what was loaded
    EXPECT_EQ(sim::cpu.idt_loads, 1);
    EXPECT_EQ(sim::cpu.idtr.limit, 2047);
    EXPECT_EQ(sim::cpu.idtr.base, 0x12345678u);
}

// Halting with interrupts enabled counts as a wait; with them disabled nothing could wake the
// processor, and the model records that as stopped. Both calls return, so the test can go on.
TEST(SimCpu, InterruptFlagAndHalt) {
    sim::power_on();
    EXPECT_FALSE(sim::cpu.interrupts_enabled);
    enable_interrupts();
    EXPECT_TRUE(sim::cpu.interrupts_enabled);
    halt_processor();  // returns: the next tick would wake it
    EXPECT_EQ(sim::cpu.halts, 1);
    EXPECT_FALSE(sim::cpu.stopped);
    disable_interrupts();
    EXPECT_FALSE(sim::cpu.interrupts_enabled);
    halt_processor();  // returns here, though a real PC would stop for good
    EXPECT_EQ(sim::cpu.halts, 2);
    EXPECT_TRUE(sim::cpu.stopped);
}

// The route check compares a gate's address with that of its stub, so two stubs sharing an address
// could not be told apart.
TEST(SimCpu, EntryPointsHaveDistinctGateAddresses) {
    uint32_t irq0 = sim::gate_address(irq0_entry);
    uint32_t irq1 = sim::gate_address(irq1_entry);
    uint32_t ignore = sim::gate_address(irq_ignore_entry);
    EXPECT_NE(irq0, irq1);
    EXPECT_NE(irq0, ignore);
    EXPECT_NE(irq1, ignore);
}

// One change made after a good setup, the line to ask about, and the answer; an empty answer means
// the interrupt would arrive.
struct RouteCase {
    const char* what;
    void (*after_setup)();
    int line;
    const char* problem;
};

TEST(SimCpu, InterruptRouteCheck) {
    const RouteCase cases[] = {
        {"timer", [] {}, 0, ""},
        {"keyboard", [] {}, 1, ""},
        {"a slave line", [] {}, 12, ""},
        {"interrupts off", disable_interrupts, 0, "interrupts are disabled"},
        {"keyboard masked", [] { outb(0x21, 0x02); }, 1, "IRQ 1 is masked"},
        {"cascade masked", [] { outb(0x21, 0x04); }, 12,
         "the cascade line 2 is masked on the master"},
        {"controller re-initialised halfway", [] { outb(0x20, 0x11); }, 0,
         "the controller of IRQ 0 is not initialised"},
        {"timer gate pointing at the keyboard stub",
         [] {
             idt[32].offset_low = idt[33].offset_low;
             // A gate keeps its address in two halves; both are copied, so the timer gate points
             // exactly at the keyboard stub.
             idt[32].offset_high = idt[33].offset_high;
         },
         0, "the gate of vector 32 points elsewhere than its entry stub"},
        {"table limit too short",
         [] {
             // 32 * 8 - 1 = 255 is the last byte of gate 31, so vector 32 is the first one
             // outside. The new limit counts only after load_idt, as the processor uses its own
             // copy of the descriptor.
             idt_descriptor.limit = 32 * 8 - 1;
             load_idt();
         },
         0, "vector 32 lies beyond the table limit 255"},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.what);
        sim::power_on();
        // Before the setup each line gives the same answer, since the disabled interrupts are
        // reported ahead of other problems.
        EXPECT_EQ(sim::interrupt_route_problem(c.line), "interrupts are disabled");
        setup_interrupts();
        c.after_setup();
        EXPECT_EQ(sim::interrupt_route_problem(c.line), c.problem);
    }
}

// ---- the harness ----

TEST(SimHarness, RunTickIsOneInterruptWithItsEndOfInterrupt) {
    sim::power_on();
    enable_interrupts();
    // The tick is measured as a difference, so the test does not depend on where tick_count
    // starts.
    int32_t ticks_before = tick_count;
    sim::run_tick();
    EXPECT_EQ(tick_count, ticks_before + 1);
    EXPECT_EQ(sim::ticks_run(), 1);
    EXPECT_EQ(sim::master_pic.non_specific_eois, 1);
    EXPECT_EQ(sim::values_written_to(0x20), std::vector<uint8_t>{0x20});
    EXPECT_TRUE(sim::cpu.interrupts_enabled);
    // The tick is counted and acknowledged without a call of irq0_entry itself, so this counter
    // stays at 0.
    EXPECT_EQ(sim::cpu.irq0_entry_calls, 0);
}

TEST(SimHarness, RunFramePresentsTheFrameItDrew) {
    sim::power_on();
    sim::start_programme();
    EXPECT_TRUE(sim::display_is_mode_13h()) << sim::mode_13h_mismatch();
    EXPECT_EQ(sim::interrupt_route_problem(0), "");
    EXPECT_EQ(sim::interrupt_route_problem(1), "");
    sim::run_frame();
    // The flag is down again because the frame has been shown; the comparison below confirms it,
    // as the whole back buffer must equal the video memory.
    EXPECT_EQ(frame_ready, 0);
    EXPECT_EQ(sim::ticks_run(), 1);
    EXPECT_EQ(memcmp(sim::video_bytes(), back_buffer, VIDEO_MEMORY_BYTES), 0);
}

TEST(SimHarness, RunUntilStopsAtTheFirstFrameAtTheTime) {
    sim::power_on();
    sim::start_programme();
    // 60 ticks make 0.99999970 s in single precision, so the clock needs 61.
    EXPECT_EQ(sim::run_until(1.0f), 61);
    EXPECT_GE(clock_seconds, 1.0f);
    EXPECT_EQ(sim::run_until(1.0f), 0);
}

TEST(SimHarness, PowerOnClearsTheMachine) {
    // Disturbs the DAC, the video memory, the interrupt flag, the tick count and the port log, so
    // that the second power-on has something to clear in each.
    sim::power_on();
    outb(0x3C8, 0);
    outb(0x3C9, 40);
    // The index counts 32-bit words, so this covers the four pixels from byte 400 on.
    video_memory[100] = 0xDEADBEEF;
    enable_interrupts();
    sim::run_tick();
    sim::power_on();
    EXPECT_EQ(sim::vga.dac[0][0], 0);
    EXPECT_EQ(video_memory[100], 0u);
    EXPECT_FALSE(sim::cpu.interrupts_enabled);
    EXPECT_EQ(sim::ticks_run(), 0);
    EXPECT_EQ(sim::master_pic.non_specific_eois, 0);
    EXPECT_TRUE(sim::port_writes().empty());
}

}  // namespace
