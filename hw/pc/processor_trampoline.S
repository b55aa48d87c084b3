// Where the other processors begin. A STARTUP IPI starts a processor in
// real mode at the first byte of a page below 1 MiB (CS = page << 8, IP =
// 0), with interrupts off and its floating-point unit as a reset leaves it.
// The first processor copies processor_trampoline to TRAMPOLINE_ADDRESS
// (hw/pc/processors.cpp says why that page is free); from there it turns
// on 32-bit flat protected mode with a GDT of its own, which has the
// program's selectors, takes a stack of its own and jumps into the program
// at processor_entry, which loads the program's own GDT (boot/entry.S) and
// the first processor's interrupt table (its exceptions' gates, so that a
// fault here stops the machine with a message, hw/pc/exception_entry.S), sets up the floating-point unit as the first processor has it and runs
// the core's share of the frames.
#include "platform/fpu.inc"

    .set TRAMPOLINE_ADDRESS, 0x10000        // the page the STARTUP IPI names (vector 0x10)
    .set CODE_SELECTOR, 0x08                // the same selectors as the program's
    .set DATA_SELECTOR, 0x10
    .set CR0_PROTECTED, 0x01                // CR0.PE
    // The other processors' stacks, one after another from 0x20000: 24 KiB
    // each (a job's deepest chain of frames, the plasma's rows, is about 14
    // KiB), fifteen of them up to 0x7A000, in conventional memory the
    // loaders leave free (hw/pc/processors.cpp says why), so that the
    // program's own memory above 16 MiB does not grow with them.
    .set PROCESSOR_STACKS_ADDRESS, 0x20000
    .set PROCESSOR_STACK_BYTES, 0x6000
    .set MOST_OTHER_PROCESSORS, 15          // with the first, sixteen

// An address inside the copy in low memory.
#define LOW(label) (TRAMPOLINE_ADDRESS + (label) - processor_trampoline)

    .section .rodata
    .globl processor_trampoline, processor_trampoline_end
    .globl processor_trampoline_address, processor_stack_count, processor_stacks_start, processor_stacks_end
    .balign 4
processor_trampoline_address:
    .long TRAMPOLINE_ADDRESS
processor_stack_count:
    .long MOST_OTHER_PROCESSORS
processor_stacks_start:
    .long PROCESSOR_STACKS_ADDRESS
processor_stacks_end:
    .long PROCESSOR_STACKS_ADDRESS + PROCESSOR_STACK_BYTES * MOST_OTHER_PROCESSORS

    .balign 16
    .code16
processor_trampoline:
    cli
    cld
    movw %cs, %ax
    movw %ax, %ds
    // A 32-bit base from the operand: the GDT lies in the copy, below 1 MiB.
    lgdtl trampoline_gdt_register - processor_trampoline
    movl %cr0, %eax
    orl $CR0_PROTECTED, %eax
    movl %eax, %cr0
    ljmpl $CODE_SELECTOR, $LOW(flat)

    .code32
flat:
    movw $DATA_SELECTOR, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %fs
    movw %ax, %gs
    movw %ax, %ss
    // The next stack of the program's: processors that arrive together
    // each get one of their own. One too many (a processor started that no
    // one asked for) stops here for good.
    movl $1, %eax
    lock xaddl %eax, processor_stacks_taken
    cmpl $MOST_OTHER_PROCESSORS, %eax
    jae stop
    incl %eax
    imull $PROCESSOR_STACK_BYTES, %eax
    leal PROCESSOR_STACKS_ADDRESS(%eax), %esp
    // The program is linked at 16 MiB: an absolute jump, not a relative one
    // from the copy.
    movl $processor_entry, %eax
    jmp *%eax
stop:
    cli
    hlt
    jmp stop

// Flat segments: base 0, limit 4 GiB (0xFFFFF in 4 KiB pages), ring 0,
// marked accessed so that loading them writes nothing back.
    .balign 8
trampoline_gdt:
    .quad 0                         // the null descriptor
    .quad 0x00CF9B000000FFFF        // 0x08 code: present, execute/read, 32-bit
    .quad 0x00CF93000000FFFF        // 0x10 data: present, read/write
trampoline_gdt_end:
trampoline_gdt_register:
    .short trampoline_gdt_end - trampoline_gdt - 1
    .long LOW(trampoline_gdt)
processor_trampoline_end:

    .text
    .globl processor_entry
processor_entry:
    // The program's own GDT, as the first processor has it since its entry:
    // the same selectors as the trampoline's, so only the table moves.
    lgdt boot_gdt_register
    ljmp $CODE_SELECTOR, $1f
1:  movw $DATA_SELECTOR, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %fs
    movw %ax, %gs
    movw %ax, %ss
    lidt idt_descriptor             // filled before any processor starts
    fninit                          // all exceptions masked, round to nearest
    start_fpu
    call processor_arrived          // never returns
2:  cli
    hlt
    jmp 2b

    .bss
    .balign 4
    .globl processor_stacks_taken
processor_stacks_taken:
    .skip 4
