// The few processor operations the core needs, supplied by the platform.
#pragma once
#include <stdint.h>

// Loads the interrupt descriptor table register from idt_descriptor.
void load_idt();
void enable_interrupts();
void disable_interrupts();
void halt_processor();

// Interrupt entry points, reached only through the interrupt table. On the
// PC they are assembly stubs; the simulated PC gives them addresses only.
extern "C" void irq0_entry();
extern "C" void irq1_entry();
extern "C" void irq12_entry();
extern "C" void irq_ignore_entry();
