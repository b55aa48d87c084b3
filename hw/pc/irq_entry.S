// Interrupt entry stubs. The gates are interrupt gates, so the processor
// has already cleared IF; the stubs say so again, save everything the
// interrupted frame code may be using, and call the C++ handler.
//
// The frame code may be in the middle of x87 work when a tick arrives and
// timer_tick itself uses the x87, so the whole floating-point state (the
// eight registers, control, status and tag words) is saved with fnsave and
// brought back with frstor. fnsave also reinitialises the unit, so the
// handler starts from round-to-nearest with every exception masked.

    .set KERNEL_DATA_SELECTOR, 0x10
    .set PIC_MASTER_COMMAND, 0x20
    .set PIC_END_OF_INTERRUPT, 0x20   // non-specific end of interrupt
    .set FPU_STATE_BYTES, 108         // fnsave image in 32-bit protected mode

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
    subl $FPU_STATE_BYTES, %esp
    fnsave (%esp)
    cld
    call \handler
    frstor (%esp)
    addl $FPU_STATE_BYTES, %esp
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

    IRQ_STUB irq0_entry, _Z10timer_tickv
    IRQ_STUB irq1_entry, _Z12keyboard_irqv

// Lines 2-15 are not used. They are not acknowledged: a line left in
// service holds back only itself and lower priorities, and IRQ 0 and 1
// have the highest.
    .globl irq_ignore_entry
irq_ignore_entry:
    cli
    iret
