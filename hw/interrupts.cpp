#include "hw/interrupts.h"

#include "hw/cpu.h"
#include "hw/exceptions.h"
#include "hw/interrupt_hardware.h"
#include "hw/keyboard.h"

IdtGate idt[IDT_GATES];
IdtDescriptor idt_descriptor;

namespace {

constexpr uint16_t KERNEL_CODE_SELECTOR = 0x08;
constexpr uint8_t INTERRUPT_GATE = 0x8E;  // present, privilege 0, 32-bit interrupt gate
constexpr int IRQ0_VECTOR = 32;
constexpr int IRQ1_VECTOR = 33;
constexpr int IRQ12_VECTOR = 44;  // the 8042's mouse port
constexpr int LAST_IRQ_VECTOR = 47;

void set_gate(int vector, void (*handler)()) {
    // On the PC addresses are 32 bits; the simulated PC keeps the low half.
    uint32_t address = uint32_t(reinterpret_cast<uintptr_t>(handler));
    IdtGate& gate = idt[vector];
    gate.offset_low = uint16_t(address & 0xFFFF);
    gate.selector = KERNEL_CODE_SELECTOR;
    gate.zero = 0;
    gate.type_attributes = INTERRUPT_GATE;
    gate.offset_high = uint16_t(address >> 16);
}

}  // namespace

void install_exception_gates() {
    idt_descriptor.limit = uint16_t(IDT_GATES * sizeof(IdtGate) - 1);
    idt_descriptor.base = uint32_t(reinterpret_cast<uintptr_t>(&idt[0]));
    // The processor's exceptions and the NMI, each to its own stub.
    for (int vector = 0; vector < EXCEPTION_VECTORS; ++vector) {
        set_gate(vector, exception_entries[vector]);
    }
    load_idt();
}

void setup_interrupts() {
    install_exception_gates();
    const InterruptHardware& hardware = choose_interrupt_hardware();
    hardware.start_controllers();

    set_gate(IRQ0_VECTOR, hardware.timer_entry);
    set_gate(IRQ1_VECTOR, hardware.keyboard_entry);
    for (int vector = IRQ1_VECTOR + 1; vector <= LAST_IRQ_VECTOR; ++vector) {
        set_gate(vector, irq_ignore_entry);
    }
    if (hardware.mouse_entry != nullptr) set_gate(IRQ12_VECTOR, hardware.mouse_entry);
    if (hardware.spurious_entry != nullptr) set_gate(hardware.spurious_vector, hardware.spurious_entry);
    // The table is loaded already; the processor reads a gate when its
    // vector comes, and none can come before interrupts are enabled.

    hardware.start_timer();

    drain_keyboard_controller();
    enable_interrupts();
}
