// The processor as the simulated PC keeps it: the interrupt descriptor
// table register, the interrupt flag and a record of halts. The harness
// stands in for the interrupt hardware and calls the handlers itself.
#pragma once
#include <stdint.h>

#include "hw/exceptions.h"
#include "hw/idt.h"

namespace sim {

struct CpuState {
    IdtDescriptor idtr;          // as the last load_idt left it
    int idt_loads;
    bool interrupts_enabled;     // the interrupt flag
    int halts;
    bool stopped;                // halted with interrupts off: a real PC would never wake
    // The entry symbols are reached only through gates, never called.
    int irq0_entry_calls;
    int irq1_entry_calls;
    int irq12_entry_calls;
    int irq_ignore_entry_calls;
    int exception_entry_calls[EXCEPTION_VECTORS];
};

extern CpuState cpu;

void reset_cpu();

// Runs a handler the way the entry stubs do: interrupts off, the handler,
// a non-specific end of interrupt to the master controller, interrupts
// restored as iret restores them.
void run_interrupt_handler(void (*handler)());

// The gate offset as setup_interrupts stores it: handler addresses keep
// their low 32 bits (on x86-64 the upper half is dropped).
uint32_t gate_address(void (*entry)());

}  // namespace sim
