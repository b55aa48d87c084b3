// Interrupt entry stubs. The gates are interrupt gates, so the processor
// has already cleared IF; the stubs say so again, save everything the
// interrupted frame code may be using, and call the handler (declared
// extern "C" in hw/timer.h and hw/keyboard.h).
//
// The frame code may be in the middle of floating-point work when a tick
// arrives and timer_tick itself does floating-point arithmetic, so the
// whole floating-point state is saved and brought back: how depends on
// the program (platform/fpu.inc, from hw/pc/x87 or hw/pc/sse2).

#include "platform/fpu.inc"

    .set KERNEL_DATA_SELECTOR, 0x10
    .set PIC_MASTER_COMMAND, 0x20
    .set PIC_END_OF_INTERRUPT, 0x20   // non-specific end of interrupt

    .text
    .code32

.macro IRQ_STUB name, handler
    .globl \name
\name:
    cli
    pushal
    pushl %ds
    pushl %es
    pushl %fs
    pushl %gs
    movw $KERNEL_DATA_SELECTOR, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %fs
    movw %ax, %gs
    save_fpu_state
    cld
    call \handler
    restore_fpu_state
    // Both lines used belong to the master controller.
    movb $PIC_END_OF_INTERRUPT, %al
    outb %al, $PIC_MASTER_COMMAND
    popl %gs
    popl %fs
    popl %es
    popl %ds
    popal
    iret
.endm

    IRQ_STUB irq0_entry, timer_tick
    IRQ_STUB irq1_entry, keyboard_irq

// Lines 2-15 are not used. They are not acknowledged: a line left in
// service holds back only itself and lower priorities, and IRQ 0 and 1
// have the highest.
    .globl irq_ignore_entry
irq_ignore_entry:
    cli
    iret
