/*
 * Names exceptions for the fault message and decides, for the NMI's stub, whether an NMI stops the
 * machine or is only counted; faults_taken, read here but not written, tips that choice.
 */
#include "hw/exceptions.h"

#include "hw/ports.h"

ProcessorFault processor_fault;
volatile uint32_t faults_taken;
volatile uint32_t nmi_count;

namespace {
constexpr uint32_t SYSTEM_CONTROL_PORT_B = 0x61;
// A port that reads all ones is no port at all: nothing drives the bus.
constexpr uint32_t NO_PORT = 0xFF;

// Indexed by vector, so order matters; a missing entry would still compile and leave a null
// pointer at the end.
const char* const EXCEPTION_NAMES[EXCEPTION_VECTORS] = {
    "#DE divide error",        "#DB debug",
    "NMI",                     "#BP breakpoint",
    "#OF overflow",            "#BR bound range exceeded",
    "#UD invalid opcode",      "#NM device not available",
    "#DF double fault",        "coprocessor segment overrun",
    "#TS invalid TSS",         "#NP segment not present",
    "#SS stack-segment fault", "#GP general protection",
    "#PF page fault",          "reserved exception",
    "#MF x87 floating point",  "#AC alignment check",
    "#MC machine check",       "#XM SIMD floating point",
    "#VE virtualization",      "#CP control protection",
    "reserved exception",      "reserved exception",
    "reserved exception",      "reserved exception",
    "reserved exception",      "reserved exception",
    "#HV hypervisor injection", "#VC VMM communication",
    "#SX security",            "reserved exception",
};
}  // namespace

const char* exception_name(uint32_t vector) {
    return vector < uint32_t(EXCEPTION_VECTORS) ? EXCEPTION_NAMES[vector] : "not an exception";
}

uint32_t nmi_cause() {
    uint32_t status = inb(SYSTEM_CONTROL_PORT_B);
    // All ones has both cause bits set, so it must be ruled out separately. For example, 0xB1
    // reports a parity error, while 0x31 reports nothing and is counted.
    bool reported = status != NO_PORT && (status & (NMI_PARITY_CHECK | NMI_CHANNEL_CHECK)) != 0;
    // Once the machine stops on a fault, its message stays: an NMI then
    // only counts.
    if (!reported || faults_taken != 0) {
        nmi_count = nmi_count + 1;
        return 0;
    }
    // Never 0 here, since a cause bit is set, so the stub can tell it from the counted case.
    return status;
}
