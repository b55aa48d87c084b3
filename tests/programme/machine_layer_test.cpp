// The machine layer as the simulated chips see it.
#include <gtest/gtest.h>

#include "host/sim/harness.h"
#include "hw/cpu.h"
#include "hw/display.h"
#include "hw/exceptions.h"
#include "hw/interrupts.h"
#include "hw/keyboard.h"
#include "hw/ports.h"
#include "hw/random.h"
#include "tests/unit/held_keys.h"

namespace {

// Runs the start-up and input code against simulated chips and compares port writes, tables and
// flags with the values wanted. Each test begins from sim::power_on, so that no chip state carries
// over from the test before. The keyboard tests feed bytes in at the controller and look only at
// the key globals and the controller's state, which takes in the whole path between them.
TEST(SetupInterrupts, RemapsTheControllersInOrder) {
    sim::power_on();
    setup_interrupts();
    std::vector<std::pair<int, int>> pic_writes;
    for (const sim::PortWrite& w : sim::port_writes()) {
        if (w.port == 0x20 || w.port == 0x21 || w.port == 0xA0 || w.port == 0xA1) pic_writes.push_back({w.port, w.value});
    }
    // Each controller takes its four set-up bytes in a fixed sequence: start, vector base, wiring
    // between the two, mode. The bases 0x20 and 0x28 put the lines at vectors 32 to 47, clear of
    // the processor's exceptions. The last two writes are the masks, and zero opens every line.
    const std::vector<std::pair<int, int>> expected = {
        {0x20, 0x11}, {0xA0, 0x11}, {0x21, 0x20}, {0xA1, 0x28}, {0x21, 0x04},
        {0xA1, 0x02}, {0x21, 0x01}, {0xA1, 0x01}, {0x21, 0x00}, {0xA1, 0x00},
    };
    EXPECT_EQ(pic_writes, expected);
    EXPECT_EQ(sim::master_pic.vector_base, 32);
    EXPECT_EQ(sim::slave_pic.vector_base, 40);
    EXPECT_EQ(sim::master_pic.mask, 0);
    EXPECT_EQ(sim::slave_pic.mask, 0);
}

TEST(SetupInterrupts, TimerRunsAtSixtyHertzAndInterruptsEndEnabled) {
    sim::power_on();
    setup_interrupts();
    EXPECT_EQ(sim::values_written_to(0x43), std::vector<uint8_t>{0x34});
    // Low byte first: 0x4DAE is 19886, and the timer's 1193182 Hz divided by that gives about
    // 60.001 Hz.
    EXPECT_EQ(sim::values_written_to(0x40), (std::vector<uint8_t>{0xAE, 0x4D}));
    EXPECT_EQ(sim::pit[0].mode, 2);
    EXPECT_EQ(sim::pit[0].reload, 19886);
    EXPECT_TRUE(sim::cpu.interrupts_enabled);
    EXPECT_EQ(sim::cpu.idt_loads, 1);
    EXPECT_EQ(sim::interrupt_route_problem(0), "");
    EXPECT_EQ(sim::interrupt_route_problem(1), "");
}

TEST(SetupInterrupts, Vectors0To47ArePresentAndNoneAbove) {
    // 0-31: the processor's exceptions and the NMI, each its own stub;
    // 32-47: the sixteen lines.
    sim::power_on();
    setup_interrupts();
    // The limit is the last valid byte offset: 256 gates of 8 bytes, less one.
    EXPECT_EQ(idt_descriptor.limit, 2047);
    EXPECT_EQ(sim::cpu.idtr.limit, 2047);
    EXPECT_EQ(sim::cpu.idtr.base, uint32_t(reinterpret_cast<uintptr_t>(idt)));
    for (int v = 0; v < IDT_GATES; ++v) {
        const IdtGate& g = idt[v];
        uint32_t address = uint32_t(g.offset_high) << 16 | g.offset_low;
        if (v > 47) {
            // The fields are joined with OR, so the result is zero only if every one of them is.
            EXPECT_EQ(address | g.selector | g.zero | g.type_attributes, 0u) << "vector " << v;
            continue;
        }
        void (*handler)() = v < 32    ? exception_entries[v]
                            : v == 32 ? irq0_entry
                            : v == 33 ? irq1_entry
                            : v == 44 ? irq12_entry
                                      : irq_ignore_entry;
        EXPECT_EQ(address, sim::gate_address(handler)) << "vector " << v;
        EXPECT_EQ(g.selector, 0x08);
        EXPECT_EQ(g.zero, 0);
        // Present, privilege level 0, 32-bit interrupt gate: the processor turns interrupts off on
        // entry, which a trap gate would not do.
        EXPECT_EQ(g.type_attributes, 0x8E);
    }
}

TEST(Display, SetVideoModeLeavesTheVgaInMode13h) {
    sim::power_on();  // the VGA as the firmware leaves text mode, CRTC locked
    set_video_mode();
    EXPECT_EQ(sim::mode_13h_mismatch(), "");
    EXPECT_EQ(vga_crtc_regs[3] & 0x80, 0x80);
    // Bit 7 of register 17 write-protects CRTC registers 0 to 7. The firmware leaves it set, so it
    // must be cleared before the new timings can take effect.
    EXPECT_EQ(vga_crtc_regs[17] & 0x80, 0);
    EXPECT_EQ(sim::vga.attribute_index & 0x20, 0x20) << "display handed back the palette";
}

TEST(Display, PaletteLoadersFillTheDac) {
    struct Case {
        int entry;
        uint8_t red, green, blue;
    };
    // Three bits of red, three of green, two of blue, scaled by 8, 8 and 16: 0xFB is 7, 6, 3 and
    // gives 56, 48, 48. Entry 0xFF would come to 56, 56, 48 by that rule but is set to full white,
    // which the overlay's text uses.
    const Case rgb332[] = {
        {0x00, 0, 0, 0}, {0xE0, 56, 0, 0}, {0x1C, 0, 56, 0}, {0x03, 0, 0, 48},
        {0xFB, 56, 48, 48}, {0xFF, 63, 63, 63}, {0x6D, 24, 24, 16},
    };
    // The DAC holds six bits a colour, so a grey is the entry divided by 4, rounded down.
    const Case grey[] = {
        {0, 0, 0, 0}, {3, 0, 0, 0}, {4, 1, 1, 1}, {128, 32, 32, 32}, {255, 63, 63, 63},
    };
    sim::power_on();
    load_palette(rgb332_palette());
    for (const Case& c : rgb332) {
        EXPECT_EQ(sim::vga.dac[c.entry][0], c.red) << "entry " << c.entry;
        EXPECT_EQ(sim::vga.dac[c.entry][1], c.green) << "entry " << c.entry;
        EXPECT_EQ(sim::vga.dac[c.entry][2], c.blue) << "entry " << c.entry;
    }
    // 256 entries of three bytes, counted before the grey palette adds its own writes.
    EXPECT_EQ(sim::values_written_to(0x3C9).size(), 768u);
    load_palette(grey_palette());
    for (const Case& c : grey) {
        EXPECT_EQ(sim::vga.dac[c.entry][0], c.red) << "entry " << c.entry;
        EXPECT_EQ(sim::vga.dac[c.entry][1], c.green) << "entry " << c.entry;
        EXPECT_EQ(sim::vga.dac[c.entry][2], c.blue) << "entry " << c.entry;
    }
    EXPECT_EQ(palette_id, PALETTE_NONE) << "the builders leave palette_id to the scene";
}

// The cases fill this by position, so the order of the fields must stay the same here, in flags()
// and in the tables. Values are compared exactly: a held key must read 1, not just non-zero.
struct KeyFlags {
    int w, a, s, d, up, down, left, right;
    bool operator==(const KeyFlags& o) const {
        return w == o.w && a == o.a && s == o.s && d == o.d && up == o.up && down == o.down &&
               left == o.left && right == o.right;
    }
};

KeyFlags flags() { return {key_w, key_a, key_s, key_d, key_up, key_down, key_left, key_right}; }

TEST(Keyboard, ScanCodeSequencesSetAndClearTheFlags) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        KeyFlags expected;
    };
    // A release is the press code with bit 7 set: 0x1E presses A and 0x9E lets it go, which leaves
    // only D in "two held, one released". The arrows give the same result with or without the E0
    // prefix, and the shift codes 0x2A and 0xAA sent around them must not touch a flag.
    const Case cases[] = {
        {"W pressed", {0x11}, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"W released without a press", {0x91}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"arrows behind the E0 prefix", {0xE0, 0x48, 0xE0, 0x4B}, {0, 0, 0, 0, 1, 0, 1, 0}},
        {"keypad 8 4 6 2 act as arrows", {0x48, 0x4B, 0x4D, 0x50}, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"extra shift codes around arrows", {0xE0, 0x2A, 0xE0, 0x4D, 0xE0, 0xAA}, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"two held, one released", {0x1E, 0x20, 0x9E}, {0, 0, 0, 1, 0, 0, 0, 0}},
        {"typematic repeats", {0x1F, 0x1F, 0x1F}, {0, 0, 1, 0, 0, 0, 0, 0}},
        {"all eight then all released",
         {0x11, 0x1E, 0x1F, 0x20, 0x48, 0x50, 0x4B, 0x4D, 0x91, 0x9E, 0x9F, 0xA0, 0xC8, 0xD0, 0xCB, 0xCD},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"other keys change nothing", {0x10, 0x12, 0x39, 0x01, 0x60, 0xE0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    sim::power_on();
    for (const Case& c : cases) {
        // The machine is powered on once for all cases, so held keys would carry over: the D left
        // down by one case would spoil the typematic case after it.
        hold(0);
        for (uint8_t b : c.bytes) sim::press_scan_code(b);
        EXPECT_TRUE(flags() == c.expected) << c.what;
    }
}

TEST(Keyboard, BytesWaitingFromStartUpAreReadBeforeInterruptsComeOn) {
    // A byte left in the controller holds IRQ 1 high, and the reprogrammed
    // interrupt controllers would never see another edge from it.
    // The mouse port is switched off as well, so that a mouse the firmware
    // left streaming sends nothing more.
    struct Case {
        const char* what;
        std::vector<uint8_t> sent_while_off;
        std::vector<uint8_t> mouse_bytes_while_off;
        bool no_controller;
        int data_reads;
    };
    // data_reads counts how many bytes start-up takes out of the controller. Of 40 bytes sent only
    // 17 can be read, as the rest find no room; with the mouse it is two key bytes plus three
    // packet bytes. Without a controller the status always says a byte is waiting, so a loop that
    // only waits for that bit to clear would never end.
    const Case cases[] = {
        {"nothing waiting", {}, {}, false, 0},
        {"Enter pressed and released in the boot menu", {0x1C, 0x9C}, {}, false, 2},
        {"W held through start-up", {0x11}, {}, false, 1},
        {"arrows with their prefixes", {0xE0, 0x48, 0xE0, 0xC8}, {}, false, 4},
        {"more than the keyboard buffers", std::vector<uint8_t>(40, 0x1E), {}, false, 17},
        {"a streaming mouse's packets behind the keys", {0x11, 0x91}, {0x08, 0x11, 0x01}, false, 5},
        {"no controller: the status reads 0xFF for ever", {}, {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::power_on();
        hold(0);
        sim::keyboard.absent = c.no_controller;
        for (uint8_t b : c.sent_while_off) sim::send_scan_code_unseen(b);
        for (uint8_t b : c.mouse_bytes_while_off) sim::send_mouse_byte_unseen(b);
        setup_interrupts();
        EXPECT_TRUE(sim::cpu.interrupts_enabled);
        EXPECT_EQ(sim::keyboard.data_reads, c.data_reads);
        EXPECT_FALSE(sim::keyboard.output_full) << "a byte still holds IRQ 1 high";
        EXPECT_TRUE(flags() == (KeyFlags{0, 0, 0, 0, 0, 0, 0, 0})) << "the dropped bytes set a flag";
        if (!c.no_controller) {
            EXPECT_TRUE(sim::keyboard.mouse_port_off) << "the mouse port still reports";
        }
        // The controller is put back for the last case, so that the same key press can prove in
        // each case that IRQ 1 still gets through.
        sim::keyboard.absent = false;
        sim::press_key(sim::Key::W);
        EXPECT_EQ(key_w, 1);
    }
}

TEST(Keyboard, MouseBytesAreDroppedAndKeysStillCome) {
    // A mouse switched on again after start-up (IRQ 12): its bytes, W's
    // code among them, are read and change no flag.
    sim::power_on();
    setup_interrupts();
    outb(0x64, 0xA8);
    // The last byte is the up arrow's press code, so if these were taken for scan codes key_up
    // would still be set at the check.
    for (uint8_t b : {0x11, 0x1E, 0xC8, 0x48}) sim::send_mouse_byte(b);
    EXPECT_FALSE(sim::keyboard.output_full) << "a mouse byte was left in the controller";
    EXPECT_TRUE(flags() == (KeyFlags{0, 0, 0, 0, 0, 0, 0, 0})) << "a mouse byte set a flag";
    sim::press_key(sim::Key::W);
    EXPECT_EQ(key_w, 1);
    EXPECT_EQ(sim::interrupt_route_problem(12), "") << "IRQ 12 reaches no handler";
}

TEST(Nmi, CountedUnlessThePortReportsAHardwareError) {
    struct Case {
        const char* what;
        uint8_t port;
        uint32_t faults_before;
        uint32_t cause;  // 0: counted, the programme goes on
    };
    // Only bits 7 and 6 report an error, and the cause is then the whole port byte, as 0xE1 shows.
    // 0xFF has both bits set but means that no port answers, so it is counted like a harmless NMI.
    // Once a fault has been taken, even a real error is only counted.
    const Case cases[] = {
        {"a watchdog's or a debugger's NMI", 0x00, 0, 0},
        {"the speaker and timer 2 bits only", 0x3F, 0, 0},
        {"memory parity error", 0x80, 0, 0x80},
        {"I/O channel check", 0x40, 0, 0x40},
        {"both, with the speaker bits", 0xE1, 0, 0xE1},
        {"no port at all: it reads 0xFF", 0xFF, 0, 0},
        {"a parity error while a fault is shown", 0x80, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::power_on();
        sim::system_port.value = c.port;
        faults_taken = c.faults_before;
        uint32_t count = nmi_count;
        EXPECT_EQ(nmi_cause(), c.cause);
        EXPECT_EQ(nmi_count, count + (c.cause == 0 ? 1 : 0));
        EXPECT_EQ(sim::system_port.reads, 1);
    }
    // The last case leaves this at 1, with which nmi_cause would report no error to any later
    // test.
    faults_taken = 0;
}

TEST(SeedRandom, MixesTheSevenClockRegisters) {
    sim::power_on();
    for (uint8_t& r : sim::cmos.registers) r = 0;
    seed_random();
    EXPECT_EQ(random_state, 0x9BDFE7DFu);

    // Every register read counts: change any one and the seed changes.
    const int registers[] = {0, 2, 4, 6, 7, 8, 9};
    for (int r : registers) {
        sim::cmos.registers[r] = 0x01;
        seed_random();
        EXPECT_NE(random_state, 0x9BDFE7DFu) << "register " << r;
        // Put back to zero so that each round differs from the base seed by one register alone.
        sim::cmos.registers[r] = 0;
    }
    // The same registers give the same seed again, so nothing of the former random_state is mixed
    // in.
    seed_random();
    EXPECT_EQ(random_state, 0x9BDFE7DFu);
    EXPECT_TRUE(sim::cmos.nmi_disabled) << "non-maskable interrupts stay off";
}

TEST(SeedRandom, ReadsTheRegistersInOrderWithNmiOff) {
    sim::power_on();
    seed_random();
    // Bit 7 of the index port keeps NMI off, so register 9 is selected by writing 0x89.
    EXPECT_EQ(sim::values_written_to(0x70), (std::vector<uint8_t>{0x80, 0x82, 0x84, 0x86, 0x87, 0x88, 0x89}));
}

}  // namespace
