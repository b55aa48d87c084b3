// Entry stubs of the processor's exceptions (vectors 0-31) and the NMI.
//
// An exception stops the machine: the stub records the vector, the error
// code and the faulting address in processor_fault, moves to a stack of
// its own (the faulting code's stack pointer may be anything), calls
// show_fault_screen (boot/fault_screen.h) and halts with interrupts off for
// good; nothing returns to the faulting code and nothing resets.
//
// A fault while the first one is being shown (a fault in the fault screen
// itself, or one on another processor) must neither loop nor escalate:
// faults_taken is counted before anything else, with the stack segment
// that has just taken the processor's pushes (flat, so it reaches every
// global), and any fault but the first halts on the spot. With flat
// segments and paging off the processor's own pushes cannot fault, so a
// double fault can only follow from a damaged descriptor table, which no
// task gate would survive either; #DF is shown like any other exception.
//
// The NMI returns unless the system control port reports a hardware error
// (nmi_cause, hw/exceptions.cpp): a watchdog's or a debugger's NMI is
// counted and the programme goes on, so its stub saves everything, as the
// IRQ stubs do (handler_frame.inc). Once a fault is taken, the NMI is how
// the faulting processor stops the others (stop_other_processors, hw/pc/
// processors.cpp): each halts for good in its NMI's stub.

#include "platform/fpu.inc"
#include "handler_frame.inc"

    .set NMI_VECTOR, 2
    .set NO_ERROR_CODE, 0xFFFFFFFF   // hw/exceptions.h
    .set FAULT_STACK_BYTES, 16384

    .text
    .code32

// The processor pushes an error code for these vectors only; the others'
// stubs push NO_ERROR_CODE in its place, so that every stub leaves the
// same frame: vector, error code, EIP, CS, EFLAGS.
.macro EXCEPTION_STUB vector, has_error_code
exception_entry_\vector:
    .if \has_error_code == 0
    pushl $NO_ERROR_CODE
    .endif
    pushl $\vector
    jmp exception_common
.endm

    .irp vector, 0, 1, 3, 4, 5, 6, 7, 9, 15, 16, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 31
    EXCEPTION_STUB \vector, 0
    .endr
    .irp vector, 8, 10, 11, 12, 13, 14, 17, 21, 29, 30
    EXCEPTION_STUB \vector, 1
    .endr

exception_common:
    cli
    movl $1, %ebx
    lock xaddl %ebx, %ss:faults_taken
    testl %ebx, %ebx
    jnz halt_for_good
    popl %eax          // vector
    popl %edx          // error code
    popl %ecx          // EIP

// EAX the vector, EDX the error code, ECX the EIP.
stop_on_fault:
    movw $KERNEL_DATA_SELECTOR, %bx
    movw %bx, %ds
    movw %bx, %es
    movw %bx, %fs
    movw %bx, %gs
    movl %eax, processor_fault
    movl %edx, processor_fault + 4
    movl %ecx, processor_fault + 8
    movw %bx, %ss
    movl $fault_stack_top, %esp
    reset_fpu_state
    cld
    // The other processors stop before the screen changes: the first one
    // would go on presenting frames over it, the others drawing.
    call stop_other_processors
    // The stack 16-byte aligned at the call, as the compiler's code assumes.
    subl $12, %esp
    pushl $processor_fault
    call show_fault_screen
halt_for_good:
    cli
1:  hlt
    // An NMI wakes the processor from hlt; it comes back here.
    jmp 1b

exception_entry_2:
    enter_handler
    call nmi_cause
    restore_fpu_state
    testl %eax, %eax
    jnz 2f
    // The NMI of a machine stopping on a fault (another processor's, which
    // sends it, or this one's own): this processor stops as well, and
    // never returns, so no NMI reaches it again.
    cmpl $0, faults_taken
    jne 1f
    leave_handler
1:  lock incl processors_stopped
    jmp halt_for_good
2:  movl %eax, %edx
    movl SAVED_REGISTER_BYTES(%esp), %ecx
    movl $1, %ebx
    lock xaddl %ebx, faults_taken
    testl %ebx, %ebx
    jnz halt_for_good
    movl $NMI_VECTOR, %eax
    jmp stop_on_fault

    .section .rodata
    .balign 4
    .globl exception_entries
exception_entries:
    .irp vector, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
    .long exception_entry_\vector
    .endr

    .bss
    .balign 16
fault_stack:
    .skip FAULT_STACK_BYTES
fault_stack_top:
