// The image's first byte. Every loader arrives here the same way: 32-bit
// protected mode, paging off, interrupts off, the Multiboot magic in EAX
// and the address of the loader's record of the machine in EBX. The demo's
// own loaders (boot/loader.asm for a BIOS, efi/ for UEFI) pass that form
// too, so that GRUB, QEMU's -kernel, syslinux and iPXE can start the
// program as they find it.
//
// A Multiboot loader promises flat segments but not which selectors name
// them, nor a stack, nor an initialised floating-point unit; so the entry
// sets all three itself before any compiled code runs: a small stack of
// its own to read the loader's record on, then the programme's stack below
// 0x90000, where the BIOS loader has always put it. What else the
// program's floating-point unit needs is set next (platform/fpu.inc, from
// hw/pc/x87 or hw/pc/sse2).
#include "platform/fpu.inc"

    .set MULTIBOOT_HEADER_MAGIC, 0x1BADB002
    .set MULTIBOOT_HEADER_FLAGS, 0          // nothing asked of the loader beyond loading the ELF
    .set MULTIBOOT2_HEADER_MAGIC, 0xE85250D6
    .set MULTIBOOT2_ARCHITECTURE_I386, 0    // entered in 32-bit protected mode
    .set MULTIBOOT2_TAG_END, 0
    .set MULTIBOOT2_TAG_FRAMEBUFFER, 5      // the video mode wished for
    .set MULTIBOOT2_TAG_OPTIONAL, 1         // the loader may boot without granting it
    .set WISHED_WIDTH, 640                  // the 320x200 picture at twice its size
    .set WISHED_HEIGHT, 480
    .set WISHED_DEPTH, 32

    .set CODE_SELECTOR, 0x08                // the interrupt gates name this one
    .set DATA_SELECTOR, 0x10
    .set EFLAGS_CLEAR, 0x02                 // bit 1 always reads 1; IF, DF and the rest off
    .set PARSE_STACK_BYTES, 4096            // enough for reading the loader's record

    .section .text.entry, "ax"
    .code32
    .globl entry
entry:
    jmp start

// Loaders look for these in the first 8 KiB (Multiboot, 4-byte aligned)
// and 32 KiB (Multiboot2, 8-byte aligned) of the ELF file; the ELF's own
// program header says where to load and where to enter.
    .balign 4, 0
multiboot_header:
    .long MULTIBOOT_HEADER_MAGIC
    .long MULTIBOOT_HEADER_FLAGS
    .long -(MULTIBOOT_HEADER_MAGIC + MULTIBOOT_HEADER_FLAGS)

    .balign 8, 0
multiboot2_header:
    .long MULTIBOOT2_HEADER_MAGIC
    .long MULTIBOOT2_ARCHITECTURE_I386
    .long multiboot2_header_end - multiboot2_header
    .long -(MULTIBOOT2_HEADER_MAGIC + MULTIBOOT2_ARCHITECTURE_I386 + (multiboot2_header_end - multiboot2_header))
    .balign 8, 0
    .short MULTIBOOT2_TAG_FRAMEBUFFER, MULTIBOOT2_TAG_OPTIONAL
    .long 20
    .long WISHED_WIDTH, WISHED_HEIGHT, WISHED_DEPTH
    .balign 8, 0
    .short MULTIBOOT2_TAG_END, 0
    .long 8
multiboot2_header_end:

start:
    cli
    cld
    lgdt boot_gdt_register
    ljmp $CODE_SELECTOR, $1f
1:  movw $DATA_SELECTOR, %cx
    movw %cx, %ds
    movw %cx, %es
    movw %cx, %fs
    movw %cx, %gs
    movw %cx, %ss

    // The zero-initialised part, the stack among it: a loader that loads
    // the ELF's segment clears it already, a flat copy may not. EBX keeps
    // the record's address, EDX the magic.
    movl %eax, %edx
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    shrl $2, %ecx
    xorl %eax, %eax
    rep stosl
    movl $parse_stack_top, %esp
    pushl $EFLAGS_CLEAR
    popfl

    fninit                          // all exceptions masked, round to nearest
    start_fpu

    pushl %ebx
    pushl %edx
    call record_boot_handover
    addl $8, %esp
    // The programme's own stack lies in conventional memory, where the
    // loader's record may have been, now read (hw/pc/boot_handover.cpp).
    call program_stack_top
    movl %eax, %esp
    call demo_main
    // demo_main never returns; if it ever did, stop the machine for good.
2:  cli
    hlt
    jmp 2b

// Flat segments: base 0, limit 4 GiB (0xFFFFF in 4 KiB pages), ring 0,
// marked accessed so that loading them writes nothing back.
    .section .data
    .balign 8, 0
boot_gdt:
    .quad 0                         // the null descriptor
    .quad 0x00CF9B000000FFFF        // 0x08 code: present, execute/read, 32-bit
    .quad 0x00CF93000000FFFF        // 0x10 data: present, read/write
boot_gdt_end:
    .balign 4, 0
    .short 0
    .globl boot_gdt_register        // the other processors load it too (hw/pc/processor_trampoline.S)
boot_gdt_register:
    .short boot_gdt_end - boot_gdt - 1
    .long boot_gdt

    .section .bss
    .balign 16
parse_stack:
    .skip PARSE_STACK_BYTES
parse_stack_top:
