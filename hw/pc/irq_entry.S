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
#include "handler_frame.inc"

    .set PIC_MASTER_COMMAND, 0x20
    .set PIC_SLAVE_COMMAND, 0xA0
    .set PIC_END_OF_INTERRUPT, 0x20   // non-specific end of interrupt

    .text
    .code32

.macro IRQ_STUB name, handler, on_slave=0
    .globl \name
\name:
    enter_handler
    call \handler
    restore_fpu_state
    movb $PIC_END_OF_INTERRUPT, %al
    // A slave line is in service on both controllers: the slave's own
    // line and the master's cascade line 2.
    .if \on_slave
    outb %al, $PIC_SLAVE_COMMAND
    .endif
    outb %al, $PIC_MASTER_COMMAND
    leave_handler
.endm

    IRQ_STUB irq0_entry, timer_tick
    IRQ_STUB irq1_entry, keyboard_irq
    // The mouse port's byte, should a mouse stream: read and dropped by the
    // keyboard handler, which looks at whose byte it is.
    IRQ_STUB irq12_entry, keyboard_irq, on_slave=1

// The other lines are not used. They are not acknowledged: a line left in
// service holds back only itself and lower priorities, and IRQ 0 and 1
// have the highest.
    .globl irq_ignore_entry
irq_ignore_entry:
    cli
    iret
