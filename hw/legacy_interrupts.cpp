// The PC of the 1990s: the two 8259 interrupt controllers remapped to
// vectors 32-47, every line unmasked, and channel 0 of the 8254 interval
// timer at 60 Hz. Where a machine has them (every BIOS PC, QEMU's pc), this
// is the way its interrupts come.
#include "hw/interrupt_hardware.h"

#include "hw/cpu.h"
#include "hw/ports.h"

namespace {

// 8259A programmable interrupt controllers.
constexpr uint32_t PIC_MASTER_COMMAND = 0x20;
constexpr uint32_t PIC_MASTER_DATA = 0x21;
constexpr uint32_t PIC_SLAVE_COMMAND = 0xA0;
constexpr uint32_t PIC_SLAVE_DATA = 0xA1;
constexpr uint32_t ICW1_INIT = 0x11;           // edge triggered, cascaded, ICW4 follows
constexpr uint32_t ICW2_MASTER_BASE = 0x20;    // IRQ 0-7 on vectors 32-39
constexpr uint32_t ICW2_SLAVE_BASE = 0x28;     // IRQ 8-15 on vectors 40-47
constexpr uint32_t ICW3_MASTER_SLAVE_AT = 0x04;  // slave wired to IRQ 2
constexpr uint32_t ICW3_SLAVE_IDENTITY = 0x02;   // slave's cascade identity 2
constexpr uint32_t ICW4_8086 = 0x01;           // 8086 mode, normal end of interrupt
constexpr uint32_t OCW1_UNMASK_ALL = 0x00;

// 8254 interval timer, channel 0.
constexpr uint32_t PIT_CHANNEL0 = 0x40;
constexpr uint32_t PIT_COMMAND = 0x43;
constexpr uint32_t PIT_CHANNEL0_RATE = 0x34;  // channel 0, low then high byte, mode 2, binary
constexpr uint32_t PIT_RELOAD = 0x4DAE;       // 1 193 182 Hz / 19 886 = about 60 Hz

void remap_interrupt_controllers() {
    outb(PIC_MASTER_COMMAND, ICW1_INIT);
    outb(PIC_SLAVE_COMMAND, ICW1_INIT);
    outb(PIC_MASTER_DATA, ICW2_MASTER_BASE);
    outb(PIC_SLAVE_DATA, ICW2_SLAVE_BASE);
    outb(PIC_MASTER_DATA, ICW3_MASTER_SLAVE_AT);
    outb(PIC_SLAVE_DATA, ICW3_SLAVE_IDENTITY);
    outb(PIC_MASTER_DATA, ICW4_8086);
    outb(PIC_SLAVE_DATA, ICW4_8086);
    outb(PIC_MASTER_DATA, OCW1_UNMASK_ALL);
    outb(PIC_SLAVE_DATA, OCW1_UNMASK_ALL);
}

void start_interval_timer() {
    outb(PIT_COMMAND, PIT_CHANNEL0_RATE);
    outb(PIT_CHANNEL0, PIT_RELOAD & 0xFF);
    outb(PIT_CHANNEL0, PIT_RELOAD >> 8);
}

}  // namespace

const InterruptHardware LEGACY_INTERRUPT_HARDWARE = {
    remap_interrupt_controllers, irq0_entry, irq1_entry, 0, nullptr, start_interval_timer, irq12_entry,
};
