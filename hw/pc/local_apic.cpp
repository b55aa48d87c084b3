#include "hw/pc/local_apic.h"

#include "hw/mmio.h"
#include "hw/pc/processor_registers.h"

namespace {
constexpr uint32_t CPUID_FEATURES = 1;
constexpr uint32_t CPUID_EDX_APIC = 1 << 9;

constexpr uint32_t IA32_APIC_BASE = 0x1B;
constexpr uint64_t APIC_BASE_GLOBAL_ENABLE = 1 << 11;
constexpr uint64_t APIC_BASE_X2APIC = 1 << 10;

// Register offsets from the APIC's base.
constexpr uint32_t ID = 0x020;
constexpr uint32_t TASK_PRIORITY = 0x080;
constexpr uint32_t END_OF_INTERRUPT = 0x0B0;
constexpr uint32_t SPURIOUS_VECTOR = 0x0F0;
constexpr uint32_t INTERRUPT_COMMAND_LOW = 0x300;   // writing it sends the IPI
constexpr uint32_t INTERRUPT_COMMAND_HIGH = 0x310;  // destination in bits 31-24
constexpr uint32_t LVT_TIMER = 0x320;
constexpr uint32_t LVT_LINT0 = 0x350;
constexpr uint32_t LVT_ERROR = 0x370;
constexpr uint32_t TIMER_INITIAL_COUNT = 0x380;
constexpr uint32_t TIMER_CURRENT_COUNT = 0x390;
constexpr uint32_t TIMER_DIVIDE = 0x3E0;

constexpr uint32_t ID_SHIFT = 24;
constexpr uint32_t SPURIOUS_SOFTWARE_ENABLE = 1 << 8;
constexpr uint32_t LVT_MASKED = 1 << 16;
constexpr uint32_t LVT_TIMER_PERIODIC = 1 << 17;
constexpr uint32_t DIVIDE_BY_1 = 0xB;
constexpr uint32_t ACCEPT_ALL_PRIORITIES = 0;

constexpr uint32_t ICR_INIT = 0x5 << 8;        // delivery mode INIT
constexpr uint32_t ICR_STARTUP = 0x6 << 8;     // delivery mode STARTUP, vector = start page
constexpr uint32_t ICR_NMI = 0x4 << 8;         // delivery mode NMI, the vector ignored
constexpr uint32_t ICR_LEVEL_ASSERT = 1 << 14;
constexpr uint32_t ICR_ALL_BUT_SELF = 0x3 << 18; // destination shorthand
constexpr uint32_t ICR_SEND_PENDING = 1 << 12; // delivery status
constexpr uint32_t ICR_DESTINATION_SHIFT = 24;
// Polls of the delivery status, each an uncached read of about a
// microsecond or more: about a millisecond before giving up.
constexpr int SEND_POLLS = 1000;

uint32_t base = LOCAL_APIC_DEFAULT_ADDRESS;

uint32_t read(uint32_t reg) { return mmio_read32(base + reg); }
void write(uint32_t reg, uint32_t value) { mmio_write32(base + reg, value); }

bool send_ipi(uint32_t apic_id, uint32_t command) {
    write(INTERRUPT_COMMAND_HIGH, apic_id << ICR_DESTINATION_SHIFT);
    write(INTERRUPT_COMMAND_LOW, command);
    for (int i = 0; i < SEND_POLLS; ++i) {
        if ((read(INTERRUPT_COMMAND_LOW) & ICR_SEND_PENDING) == 0) return true;
    }
    return false;
}
}  // namespace

bool local_apic_present() { return (cpuid(CPUID_FEATURES).edx & CPUID_EDX_APIC) != 0; }

void local_apic_enable(uint32_t address, uint8_t spurious_vector) {
    base = address;
    uint64_t apic_base = read_msr(IA32_APIC_BASE);
    if (apic_base & APIC_BASE_X2APIC) {
        // x2APIC to xAPIC only by way of disabled.
        write_msr(IA32_APIC_BASE, apic_base & ~(APIC_BASE_X2APIC | APIC_BASE_GLOBAL_ENABLE));
        apic_base &= ~APIC_BASE_X2APIC;
    }
    if ((apic_base & APIC_BASE_GLOBAL_ENABLE) == 0) write_msr(IA32_APIC_BASE, apic_base | APIC_BASE_GLOBAL_ENABLE);
    write(SPURIOUS_VECTOR, SPURIOUS_SOFTWARE_ENABLE | spurious_vector);
    write(TASK_PRIORITY, ACCEPT_ALL_PRIORITIES);
    write(LVT_LINT0, LVT_MASKED);
    write(LVT_ERROR, LVT_MASKED);
}

uint32_t local_apic_id() { return read(ID) >> ID_SHIFT; }

void local_apic_end_of_interrupt() { write(END_OF_INTERRUPT, 0); }

extern "C" void apic_end_of_interrupt() { local_apic_end_of_interrupt(); }

void local_apic_timer_count_down(uint32_t initial_count) {
    write(LVT_TIMER, LVT_MASKED);
    write(TIMER_DIVIDE, DIVIDE_BY_1);
    write(TIMER_INITIAL_COUNT, initial_count);
}

void local_apic_timer_periodic(uint8_t vector, uint32_t initial_count) {
    write(TIMER_DIVIDE, DIVIDE_BY_1);
    write(LVT_TIMER, LVT_TIMER_PERIODIC | vector);
    // Writing the initial count starts the count.
    write(TIMER_INITIAL_COUNT, initial_count);
}

uint32_t local_apic_timer_current() { return read(TIMER_CURRENT_COUNT); }

bool local_apic_send_init(uint32_t apic_id) { return send_ipi(apic_id, ICR_INIT | ICR_LEVEL_ASSERT); }

bool local_apic_send_startup(uint32_t apic_id, uint8_t vector_page) {
    return send_ipi(apic_id, ICR_STARTUP | ICR_LEVEL_ASSERT | vector_page);
}

bool local_apic_send_nmi_to_others() {
    // A processor that came through INIT has its APIC software-disabled;
    // enabled, it sends for certain, and every LVT entry stays as it is.
    write(SPURIOUS_VECTOR, read(SPURIOUS_VECTOR) | SPURIOUS_SOFTWARE_ENABLE);
    return send_ipi(0, ICR_NMI | ICR_LEVEL_ASSERT | ICR_ALL_BUT_SELF);
}
