// The EFI loader's last step, copied by it into a page below 16 MiB and
// called there after the firmware has left: from the firmware's 64-bit
// long mode down to 32-bit protected mode with paging off, then the
// program copied to 16 MiB and entered at its first byte as a Multiboot2
// loader enters it.
//
// UEFI maps memory one to one, so this page runs at the same address with
// paging on and off. Long mode cannot be left from 64-bit code: a far
// return first moves to a 32-bit code segment (compatibility mode), where
// switching paging off also ends long mode; then EFER.LME goes too.
//
// Called with RCX (the Microsoft x64 convention's first argument) pointing
// at the page's parameters, which the loader filled in (HandoverPage in
// efi/loader.cpp), all of it below 4 GiB:
    .set GDT_REGISTER, 32       // 2-byte limit, 8-byte base: the page's GDT
    .set SOURCE, 48             // the program's flat bytes
    .set DWORDS, 52             // how many 32-bit words of them
    .set INFO, 56               // the Multiboot2 record
    .set STACK_TOP, 60          // a few words of stack in the page
    .set ENTRY_32, 64           // where handover_32 landed in the page

    .set CODE_SELECTOR, 0x08    // flat 32-bit code, as the program expects
    .set DATA_SELECTOR, 0x10
    .set PROGRAM_BASE, 0x1000000
    .set MULTIBOOT2_LOADER_MAGIC, 0x36D76289
    .set CR0_PAGING, 1 << 31
    .set CR4_PAE, 1 << 5
    .set MSR_EFER, 0xC0000080
    .set EFER_LONG_MODE_ENABLE, 1 << 8
    .set EFLAGS_CLEAR, 0x02     // bit 1 always reads 1; interrupts off

    .text
    .globl handover_code_start, handover_32, handover_code_end
    .code64
handover_code_start:
    cli
    lgdt GDT_REGISTER(%rcx)
    movl %ecx, %esi
    pushq $CODE_SELECTOR
    movl ENTRY_32(%rcx), %eax
    pushq %rax
    lretq

    .code32
handover_32:
    movw $DATA_SELECTOR, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %fs
    movw %ax, %gs
    movw %ax, %ss
    movl STACK_TOP(%esi), %esp
    movl %cr0, %eax
    andl $~CR0_PAGING, %eax
    movl %eax, %cr0
    movl $MSR_EFER, %ecx
    rdmsr
    andl $~EFER_LONG_MODE_ENABLE, %eax
    wrmsr
    movl %cr4, %eax
    andl $~CR4_PAE, %eax
    movl %eax, %cr4

    movl INFO(%esi), %ebx
    movl DWORDS(%esi), %ecx
    movl SOURCE(%esi), %esi
    movl $PROGRAM_BASE, %edi
    cld
    rep movsl
    pushl $EFLAGS_CLEAR
    popfl
    movl $MULTIBOOT2_LOADER_MAGIC, %eax
    ljmp $CODE_SELECTOR, $PROGRAM_BASE
handover_code_end:
