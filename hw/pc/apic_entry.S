// Interrupt entry stubs of the APIC path (hw/pc/apic_interrupts.h). They
// save and restore what the legacy stubs do (hw/pc/irq_entry.S), the whole
// floating-point state included; only the end of interrupt differs: it
// goes to the local APIC, before the state comes back.

#include "platform/fpu.inc"

    .set KERNEL_DATA_SELECTOR, 0x10

    .text
    .code32

.macro APIC_STUB name, handler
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
    call apic_end_of_interrupt
    restore_fpu_state
    popl %gs
    popl %fs
    popl %es
    popl %ds
    popal
    iret
.endm

    APIC_STUB apic_timer_entry, timer_tick
    APIC_STUB apic_keyboard_entry, keyboard_irq

// A spurious interrupt is not in service anywhere: it takes no end of
// interrupt, or it would end a real one.
    .globl apic_spurious_entry
apic_spurious_entry:
    iret
