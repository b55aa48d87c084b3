// The processor's exceptions (vectors 0-31) and the non-maskable interrupt.
// Every vector has a gate, so that a fault in the code, or an NMI, stops
// the machine with a message instead of escalating to a shutdown, which
// resets most PCs without a word.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr int EXCEPTION_VECTORS = 32;
constexpr uint32_t NMI_VECTOR = 2;
// What an entry stub records as the error code of an exception that has
// none; a real error code never has its top bits set.
constexpr uint32_t NO_ERROR_CODE = 0xFFFFFFFF;

// What the entry stub found on the stack: the vector, the error code (for
// an NMI, what the system control port said), and the address of the
// instruction that faulted (or that was interrupted).
struct ProcessorFault {
    uint32_t vector;
    uint32_t error_code;
    uint32_t eip;
};
// The stubs store the three fields at these offsets.
static_assert(offsetof(ProcessorFault, error_code) == 4 && offsetof(ProcessorFault, eip) == 8,
              "hw/pc/exception_entry.S writes processor_fault field by field");

// The first fault the machine stopped on, kept for a debugger.
extern ProcessorFault processor_fault;
// Faults taken: 1 once the machine stops on one; more means another fault
// came while the first was being shown, and the stub halted at once.
extern volatile uint32_t faults_taken;
// NMIs that reported no hardware error: counted, and the programme goes on.
extern volatile uint32_t nmi_count;

// The entry stubs of vectors 0-31, in vector order, supplied by the
// platform (on the PC, assembly stubs reached only through the gates,
// which setup_interrupts fills as interrupt gates: the processor clears
// IF on entry, so the stubs run with maskable interrupts off).
extern "C" void (*const exception_entries[EXCEPTION_VECTORS])();

// The vector's mnemonic and name, e.g. "#GP general protection".
const char* exception_name(uint32_t vector);

// Called by the NMI's stub: 0 when the NMI is to be counted and the
// programme go on, else the system control port's reading that reports a
// memory parity error or an I/O channel check, and the stub stops the
// machine on it.
extern "C" uint32_t nmi_cause();
// The bits of the system control port (port 0x61) that name an NMI's cause.
constexpr uint32_t NMI_PARITY_CHECK = 0x80;   // memory parity error, or a PCI SERR#
constexpr uint32_t NMI_CHANNEL_CHECK = 0x40;  // I/O channel check (IOCHK#)
