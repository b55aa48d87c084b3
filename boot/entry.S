// The image's first byte. The loader arrives here in 32-bit protected mode,
// flat segments, interrupts off, stack set, x87 initialised. What else the
// program's floating-point unit needs is set first (platform/fpu.inc, from
// hw/pc/x87 or hw/pc/sse2).
#include "platform/fpu.inc"

    .section .text.entry, "ax"
    .code32
    .globl entry
entry:
    start_fpu
    call demo_main
    // demo_main never returns; if it ever did, stop the machine for good.
1:  cli
    hlt
    jmp 1b
