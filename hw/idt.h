// The interrupt descriptor table, exactly as the processor reads it, and
// the register image that lidt loads (load_idt, hw/cpu.h). Filled by
// setup_interrupts (hw/interrupts.h).
#pragma once
#include <stdint.h>

// One IA-32 interrupt gate, exactly as the processor reads it.
struct IdtGate {
    uint16_t offset_low;   // handler address bits 15-0
    uint16_t selector;     // code segment selector
    uint8_t zero;
    uint8_t type_attributes;
    uint16_t offset_high;  // handler address bits 31-16
};
static_assert(sizeof(IdtGate) == 8, "the processor reads 8-byte gates");

// The 6-byte image that lidt loads: limit, then linear base address.
struct __attribute__((packed)) IdtDescriptor {
    uint16_t limit;
    uint32_t base;
};
static_assert(sizeof(IdtDescriptor) == 6, "lidt reads a 16-bit limit and a 32-bit base");

constexpr int IDT_GATES = 256;

extern IdtGate idt[IDT_GATES];
extern IdtDescriptor idt_descriptor;
