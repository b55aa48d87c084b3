// The PC's other processors, started from the ACPI tables' list of local
// APICs (or, on a BIOS machine without them, the MultiProcessor table's) by
// INIT-SIPI-SIPI. Each runs the trampoline (hw/pc/processor_
// trampoline.S) into processor_entry and then the core's take_shared_work,
// with interrupts off for good: the tick and the keyboard stay with the
// first processor. A processor that does not answer within the waits
// below is left out, and the rest carry on; on a machine with one
// processor, or none that answers, nothing changes. A fault on any
// processor stops them all (stop_other_processors).
//
// The trampoline's page, 0x10000-0x10FFF, and the other processors' stacks,
// 0x20000-0x79FFF, are free by the time the frames start: conventional
// memory on every PC, below the extended BIOS data area at the top of the
// first 640 KiB (never lower than 0x80000) and above the BIOS data area
// (0x400-0x4FF) and our loader's own stack (0x500-0x7BFF); our BIOS loader
// uses 0x10000-0x17FFF only as its disk buffer while it loads the
// program, and the program (its stack among it) lives at 16 MiB. A
// loader's record of the machine may lie there, but the entry has read it
// before the processors start. Where the loader's memory map says any of
// it is not available memory (a firmware's own), no other processor is
// started. The page is copied over once and kept for good.
#include "hw/processors.h"

#include "hw/acpi.h"
#include "hw/boot_record.h"
#include "hw/interrupt_hardware.h"
#include "hw/mp_table.h"
#include "hw/pc/apic_interrupts.h"
#include "hw/pc/local_apic.h"
#include "hw/pc/reference_clock.h"
#include "hw/shared_work.h"

extern "C" {
extern const uint8_t processor_trampoline[], processor_trampoline_end[];
extern const uint32_t processor_trampoline_address;  // the page the copy runs at
extern const uint32_t processor_stack_count;         // the most that can start
extern const uint32_t processor_stacks_start, processor_stacks_end;
[[noreturn]] void processor_arrived();
}

// Processors that have come through the trampoline and take pieces of the
// frames, besides the first. For a debugger as well as the core.
volatile uint32_t processors_arrived;
// The processor with this APIC ID is sent no STARTUP IPIs, so it never
// answers: the tests' stand-in for a processor that does not start (a
// patched image sets it). All ones for none.
volatile uint32_t processor_held_in_reset = 0xFFFFFFFF;
// Processors that have halted for good on another's fault, in their NMI's
// stub (hw/pc/exception_entry.S).
volatile uint32_t processors_stopped;

namespace {
constexpr uint32_t PAGE_SHIFT = 12;
constexpr uint32_t XAPIC_BROADCAST = 0xFF;  // no processor has it; IDs above are x2APIC only
// The waits of the start: after INIT, between the two STARTUP IPIs, and
// for the processors to come through after the second.
constexpr uint32_t AFTER_INIT_US = 10000;
constexpr uint32_t BETWEEN_STARTUPS_US = 200;
constexpr uint32_t ARRIVAL_POLL_US = 100;
constexpr uint32_t ARRIVAL_POLLS = 1000;  // 100 ms in all
// The wait for the others to stop on a fault, in the same polls.
constexpr uint32_t STOP_POLLS = 1000;

constexpr int32_t MOST_STARTED = ACPI_PROCESSORS_MAX;

uint32_t arrived() { return __atomic_load_n(&processors_arrived, __ATOMIC_ACQUIRE); }

void copy_trampoline() {
    uint8_t* page = reinterpret_cast<uint8_t*>(uintptr_t(processor_trampoline_address));
    const uint8_t* from = processor_trampoline;
    while (from < processor_trampoline_end) *page++ = *from++;
}

// The firmware's list of processors and the local APIC's address.
struct ProcessorList {
    const AcpiProcessor* processors;
    uint32_t count;
    uint32_t local_apic_address;
};

bool firmware_processors(ProcessorList& list) {
    if (machine_tables.has_madt) {
        list = {machine_tables.processors, machine_tables.processor_count, machine_tables.local_apic_address};
        return true;
    }
    read_mp_table(mp_table);
    list = {mp_table.processors, mp_table.processor_count, mp_table.local_apic_address};
    return mp_table.found != 0;
}

// Whether the loader's memory map, where it gave one, has [start, end) all
// as available memory.
bool free_by_the_memory_map(uint64_t start, uint64_t end) {
    const uint32_t regions = boot_record.memory_region_count < BOOT_MEMORY_REGIONS
                                 ? boot_record.memory_region_count : BOOT_MEMORY_REGIONS;
    if (regions == 0) return true;
    uint64_t reached = start;
    bool grew = true;
    while (reached < end && grew) {
        grew = false;
        for (uint32_t i = 0; i < regions; ++i) {
            const MemoryRegion& r = boot_record.memory_regions[i];
            if (r.kind == MEMORY_AVAILABLE && r.base <= reached && reached < r.base + r.length) {
                reached = r.base + r.length;
                grew = true;
            }
        }
    }
    return reached >= end;
}

// The APIC IDs to start: enabled processors of the list other than this
// one, each once, within the stacks there are.
int32_t processors_to_start(const ProcessorList& list, uint32_t self, uint32_t* ids) {
    int32_t count = 0;
    for (uint32_t i = 0; i < list.count && i < ACPI_PROCESSORS_MAX; ++i) {
        const AcpiProcessor& p = list.processors[i];
        if ((p.flags & PROCESSOR_ENABLED) == 0 || p.apic_id >= XAPIC_BROADCAST || p.apic_id == self) continue;
        bool listed = false;
        for (int32_t k = 0; k < count; ++k) listed = listed || ids[k] == p.apic_id;
        if (listed || count >= int32_t(processor_stack_count)) continue;
        ids[count++] = p.apic_id;
    }
    return count;
}
}  // namespace

void start_other_processors() {
    ProcessorList list;
    if (!local_apic_present() || !firmware_processors(list)) return;
    const uint32_t address = list.local_apic_address;
    if (&choose_interrupt_hardware() == &APIC_INTERRUPT_HARDWARE) {
        local_apic_enable(address, APIC_SPURIOUS_VECTOR);
    } else if (address != LOCAL_APIC_DEFAULT_ADDRESS) {
        // The 8259s' interrupts reach this processor through its local
        // APIC's LINT0, which enabling it here would mask; the firmware has
        // left it on at the default address, where it sends as it is.
        return;
    }
    // This processor's ID from its APIC at the address now in use. A
    // machine of one processor is left as it is.
    uint32_t ids[MOST_STARTED];
    const int32_t count = processors_to_start(list, local_apic_id(), ids);
    if (count == 0) return;
    // The trampoline's page and the stacks must be memory the firmware
    // keeps nothing in; the waits need a clock.
    const uint64_t trampoline = processor_trampoline_address;
    if (!free_by_the_memory_map(trampoline, trampoline + (uint64_t(1) << PAGE_SHIFT)) ||
        !free_by_the_memory_map(processor_stacks_start, processor_stacks_end)) {
        return;
    }
    if (!start_reference_clock(machine_tables)) return;
    copy_trampoline();
    const uint8_t vector = uint8_t(processor_trampoline_address >> PAGE_SHIFT);

    // All of them at once: each wait is the same for one or for many.
    bool sent[MOST_STARTED];
    for (int32_t k = 0; k < count; ++k) sent[k] = local_apic_send_init(ids[k]);
    delay_microseconds(AFTER_INIT_US);
    for (int32_t round = 0; round < 2; ++round) {
        if (round == 1) {
            delay_microseconds(BETWEEN_STARTUPS_US);
            if (int32_t(arrived()) == count) break;
        }
        for (int32_t k = 0; k < count; ++k) {
            if (sent[k] && ids[k] != processor_held_in_reset) sent[k] = local_apic_send_startup(ids[k], vector);
        }
    }
    for (uint32_t poll = 0; poll < ARRIVAL_POLLS && int32_t(arrived()) < count; ++poll) {
        delay_microseconds(ARRIVAL_POLL_US);
    }
}

// Called by the fault's stub (hw/pc/exception_entry.S) on the processor
// that took the first fault, before it shows it: every other processor
// that runs the program is sent an NMI, whose stub halts it for good, and
// is waited for (a while, not for ever: a processor that does not stop
// must not keep the message from the screen). With no other processor
// started, nothing is sent.
extern "C" void stop_other_processors() {
    const uint32_t others = arrived();
    if (others == 0 || !local_apic_send_nmi_to_others()) return;
    for (uint32_t poll = 0; poll < STOP_POLLS && processors_stopped < others; ++poll) {
        delay_microseconds(ARRIVAL_POLL_US);
    }
}

extern "C" void processor_arrived() {
    __atomic_add_fetch(&processors_arrived, 1u, __ATOMIC_RELEASE);
    take_shared_work();
}

int32_t sharing_processors() { return 1 + int32_t(arrived()); }
uint32_t piece_order_key() { return 0; }
void pause_processor() { asm volatile("pause" : : : "memory"); }
void wait_while_unchanged(const volatile uint32_t* word, uint32_t seen) {
    while (__atomic_load_n(word, __ATOMIC_ACQUIRE) == seen) pause_processor();
}
void wake_waiting_processors(const volatile uint32_t*) {}
