/*
 * Follows an interrupt request along its path through the simulated machine and reports the first
 * obstacle as text. The checks go from the processor's interrupt flag through the controller and
 * its masks to the loaded table and the gate itself. Nothing is changed or called; the function
 * only reads the state left in cpu, the two controllers and idt.
 */
#include "host/sim/interrupt_route.h"

#include <stdio.h>

#include "host/sim/cpu.h"
#include "host/sim/pic.h"
#include "hw/cpu.h"

namespace sim {

namespace {
constexpr uint16_t CODE_SELECTOR = 0x08;
constexpr uint8_t INTERRUPT_GATE_RING_0 = 0x8E;  // present, privilege 0, 32-bit interrupt gate
constexpr int IRQS_PER_CONTROLLER = 8;
constexpr int CASCADE_LINE = 2;                  // the slave's requests pass master line 2
constexpr int MOUSE_LINE = 12;                   // the 8042's mouse port
constexpr int GATE_BYTES = 8;

std::string describe(const char* format, int a, int b = 0) {
    char text[128];
    snprintf(text, sizeof text, format, a, b);
    return text;
}
}  // namespace

std::string interrupt_route_problem(int irq_line) {
    if (!cpu.interrupts_enabled) return "interrupts are disabled";
    bool on_slave = irq_line >= IRQS_PER_CONTROLLER;
    const PicState& pic = on_slave ? slave_pic : master_pic;
    int line = irq_line % IRQS_PER_CONTROLLER;
    // A controller that has begun a new initialisation but not finished it is refused too, since
    // it does not yet expect a mask.
    if (pic.init_sequences_completed == 0 || pic.expects != PicExpects::MASK) {
        return describe("the controller of IRQ %d is not initialised", irq_line);
    }
    if (pic.mask & (1 << line)) return describe("IRQ %d is masked", irq_line);
    if (on_slave && (master_pic.mask & (1 << CASCADE_LINE))) {
        return "the cascade line 2 is masked on the master";
    }
    if (cpu.idt_loads == 0) return "no interrupt table was loaded";
    // The table register holds a 32-bit base, so the host's address of idt is cut to its low half
    // before comparing.
    if (cpu.idtr.base != uint32_t(reinterpret_cast<uintptr_t>(&idt[0]))) {
        return "the loaded table base is not the address of idt";
    }
    int vector = pic.vector_base + line;
    // The limit is the offset of the table's last byte, so the gate's own last byte must not
    // exceed it: vector 33 needs at least 33 * 8 + 7 = 271.
    if (cpu.idtr.limit < vector * GATE_BYTES + GATE_BYTES - 1) {
        return describe("vector %d lies beyond the table limit %d", vector, cpu.idtr.limit);
    }
    const IdtGate& gate = idt[vector];
    if (gate.type_attributes != INTERRUPT_GATE_RING_0 || gate.selector != CODE_SELECTOR) {
        return describe("the gate of vector %d is not a present ring-0 interrupt gate", vector);
    }
    void (*expected)() = irq_line == 0 ? irq0_entry : irq_line == 1 ? irq1_entry
                         : irq_line == MOUSE_LINE ? irq12_entry : irq_ignore_entry;
    // A gate stores its handler's address in two 16-bit halves, joined here to compare with the
    // expected stub.
    uint32_t offset = uint32_t(gate.offset_low) | uint32_t(gate.offset_high) << 16;
    if (offset != gate_address(expected)) {
        return describe("the gate of vector %d points elsewhere than its entry stub", vector);
    }
    return "";
}

}  // namespace sim
