#include "hw/cpu.h"
#include "hw/exceptions.h"
#include "hw/program_variant.h"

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
extern "C" void irq12_entry() { ++sim::cpu.irq12_entry_calls; }
extern "C" void irq_ignore_entry() { ++sim::cpu.irq_ignore_entry_calls; }

namespace {
template <int VECTOR>
void exception_entry() {
    ++sim::cpu.exception_entry_calls[VECTOR];
}
}  // namespace

void (*const exception_entries[EXCEPTION_VECTORS])() = {
    exception_entry<0>,  exception_entry<1>,  exception_entry<2>,  exception_entry<3>,
    exception_entry<4>,  exception_entry<5>,  exception_entry<6>,  exception_entry<7>,
    exception_entry<8>,  exception_entry<9>,  exception_entry<10>, exception_entry<11>,
    exception_entry<12>, exception_entry<13>, exception_entry<14>, exception_entry<15>,
    exception_entry<16>, exception_entry<17>, exception_entry<18>, exception_entry<19>,
    exception_entry<20>, exception_entry<21>, exception_entry<22>, exception_entry<23>,
    exception_entry<24>, exception_entry<25>, exception_entry<26>, exception_entry<27>,
    exception_entry<28>, exception_entry<29>, exception_entry<30>, exception_entry<31>,
};

const char program_variant[] = "host";
