// Processor operations on the real machine.
#include "hw/cpu.h"
#include "hw/idt.h"

void load_idt() {
    asm volatile("lidt %0" : : "m"(idt_descriptor) : "memory");
}

void enable_interrupts() {
    asm volatile("sti" : : : "memory");
}

void disable_interrupts() {
    asm volatile("cli" : : : "memory");
}

// Returns after the next interrupt is handled; with interrupts disabled, a maskable one does not
// end the halt.
void halt_processor() {
    asm volatile("hlt" : : : "memory");
}
