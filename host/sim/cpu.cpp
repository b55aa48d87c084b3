#include "hw/cpu.h"

#include "host/sim/cpu.h"
#include "hw/ports.h"

namespace sim {

CpuState cpu;

namespace {
constexpr uint32_t PIC_MASTER_COMMAND = 0x20;
constexpr uint32_t PIC_NON_SPECIFIC_EOI = 0x20;
}  // namespace

void reset_cpu() { cpu = CpuState{}; }

void run_interrupt_handler(void (*handler)()) {
    bool was_enabled = cpu.interrupts_enabled;
    cpu.interrupts_enabled = false;
    handler();
    outb(PIC_MASTER_COMMAND, PIC_NON_SPECIFIC_EOI);
    cpu.interrupts_enabled = was_enabled;
}

uint32_t gate_address(void (*entry)()) { return uint32_t(reinterpret_cast<uintptr_t>(entry)); }

}  // namespace sim

void load_idt() {
    sim::cpu.idtr = idt_descriptor;
    ++sim::cpu.idt_loads;
}

void enable_interrupts() { sim::cpu.interrupts_enabled = true; }

void disable_interrupts() { sim::cpu.interrupts_enabled = false; }

void halt_processor() {
    // hlt returns at the next interrupt; with none possible the real machine
    // would stop for good. Either way control comes back to the caller here.
    ++sim::cpu.halts;
    if (!sim::cpu.interrupts_enabled) sim::cpu.stopped = true;
}

// Only their addresses matter: they are what the gates point at. Each
// counts its calls, since nothing should ever call them directly; the
// separate counters also keep the compiler from folding them into one.
extern "C" void irq0_entry() { ++sim::cpu.irq0_entry_calls; }
extern "C" void irq1_entry() { ++sim::cpu.irq1_entry_calls; }
extern "C" void irq_ignore_entry() { ++sim::cpu.irq_ignore_entry_calls; }
