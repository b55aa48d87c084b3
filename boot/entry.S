// The image's first byte. The loader arrives here in 32-bit protected mode,
// flat segments, interrupts off, stack set, x87 initialised.
    .section .text.entry, "ax"
    .code32
    .globl entry
entry:
    call demo_main
    // demo_main never returns; if it ever did, stop the machine for good.
1:  cli
    hlt
    jmp 1b
