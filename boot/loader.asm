; The second stage: checks the machine, loads the program to 16 MiB and
; starts it in 32-bit protected mode.
;
; The master boot record (boot/mbr.asm) has loaded this file to 0x7E00 and
; jumps here in real mode with CS = DS = ES = SS = 0, the boot drive in DL
; and in SI the address of its disk read routine, which stays in memory at
; 0x7C00 and is used here for the program too.
;
; The disk holds the program twice, compiled for two kinds of processor:
; with x87 arithmetic for any Pentium Pro class processor, and with SSE2
; arithmetic, which is several times faster where the processor has it
; (and above all under emulation). The loader takes one of them.
;
; Steps, each of which stops with a message on failure, so that the program
; is never entered half loaded:
;   1. ask the processor what it has (CPUID) and choose the program;
;   2. find out whether there is RAM from 16 MiB up to the program's end;
;   3. open the A20 gate;
;   4. read the program in chunks into a low buffer and copy each chunk up,
;      and check it against the CRC-32 that tools/mkimage.py recorded;
;   5. enter protected mode, clear the program's zero-initialised part, set
;      a stack, initialise the x87 and jump to the program's first byte
;      with a Multiboot record of the machine (the boot drive and the BIOS's
;      memory map), the form every loader of the program gives it.
;
; Assemble with -DA20_METHODS=N to try only some of the ways to open the
; A20 gate (bit 0 the BIOS, bit 1 the 8042, bit 2 port 0x92), so that each
; can be tried alone on a machine where an earlier one would work (tests).
;
; Assemble with -DMEMORY_QUERIES=N to ask the BIOS for the memory size only
; some ways (bit 0 E820, bit 1 E801), so that the older E801 answer can be
; tried on a BIOS that also answers E820 (tests).
;
; Low memory while this runs:
;   0x00500-0x07BFF  stack (grows down from 0x7C00)
;   0x07C00-0x07DFF  the boot sector with its read routine
;   0x07E00-         this loader (at most the sectors mkimage.py reserves)
;   0x10000-0x17FFF  the chunk buffer
;   0x0A000-0x0AC7F  the Multiboot record and its memory map, for the program

bits 16
org 0x7E00

%ifndef A20_METHODS
%define A20_METHODS 7
%endif
A20_BY_BIOS     equ 1
A20_BY_8042     equ 2
A20_BY_PORT_92  equ 4

%ifndef MEMORY_QUERIES
%define MEMORY_QUERIES 3
%endif
MEMORY_BY_E820  equ 1
MEMORY_BY_E801  equ 2

PROGRAM_BASE    equ 0x1000000   ; 16 MiB: where the program is linked to run
CHUNK_SEGMENT   equ 0x1000      ; chunk buffer at 0x10000, 64 KiB aligned,
CHUNK_SECTORS   equ 64          ; 32 KiB: never crosses a 64 KiB boundary
STACK_TOP       equ 0x90000     ; program stack, below the BIOS's data at 0x9xxxx
CODE_SELECTOR   equ 0x08        ; the program's interrupt gates name these two
DATA_SELECTOR   equ 0x10

CR0_PROTECTED   equ 0x01        ; CR0.PE: protected mode
EFLAGS_CLEAR    equ 0x02        ; bit 1 always reads 1; IF, DF and the rest off
EFLAGS_ID       equ 1 << 21     ; can be flipped where the CPUID instruction exists

; CPUID leaf 1, EDX: the features the two programs rely on
CPUID_FEATURES  equ 1
CPUID_FPU       equ 1 << 0      ; an x87 floating-point unit on the chip
CPUID_CMOV      equ 1 << 15     ; CMOV, and with the FPU FCOMI: the Pentium Pro's additions
CPUID_FXSR      equ 1 << 24     ; FXSAVE/FXRSTOR, which keep the SSE registers too
CPUID_SSE2      equ 1 << 26

CRC32_POLYNOMIAL equ 0xEDB88320 ; the reflected CRC-32 of zlib, PNG and Ethernet
PROGRAM_FIELDS  equ 7           ; dwords in a program's record

; INT 15h memory queries
E820_QUERY      equ 0xE820
E820_SMAP       equ 0x534D4150  ; 'SMAP', the signature of the call and its answer
E820_USABLE     equ 1           ; entry type: RAM free for anyone
E820_ENABLED    equ 1           ; extended attribute bit 0: entry is valid
E801_QUERY      equ 0xE801

; The Multiboot record the program reads at its entry (hw/boot_record.h)
MULTIBOOT_MAGIC     equ 0x2BADB002  ; EAX at the entry: EBX holds the record's address
MULTIBOOT_INFO      equ 0xA000      ; the record, above the loader (reachable with DS = 0)
MULTIBOOT_MAP       equ 0xA080      ; its memory map: entries of size, base, length, type
MAP_ENTRY_BYTES     equ 24          ; each with its 4-byte size field, which says 20
MAP_ENTRIES_MAX     equ 128
MB_BOOT_DEVICE      equ 1 << 1      ; flags: boot_device is filled in
MB_MEMORY_MAP       equ 1 << 6      ;   mmap_length and mmap_addr
MB_LOADER_NAME      equ 1 << 9      ;   boot_loader_name
MB_FLAGS            equ 0           ; the record's fields, by byte offset
MB_BOOT_DEVICE_FIELD equ 12
MB_MMAP_LENGTH      equ 44
MB_MMAP_ADDR        equ 48
MB_LOADER_NAME_FIELD equ 64
MB_INFO_BYTES       equ 116
NO_PARTITION        equ 0xFFFFFF    ; boot_device below the drive byte: the whole disk
A20_BIOS_ENABLE equ 0x2401

; The 8042 keyboard controller, which also drives the A20 gate
KBC_DATA            equ 0x60
KBC_STATUS          equ 0x64    ; read
KBC_COMMAND         equ 0x64    ; write
KBC_INPUT_FULL      equ 0x02    ; status: the controller has not taken our last byte
KBC_WRITE_OUTPUT    equ 0xD1    ; command: next data byte goes to the output port
KBC_OUTPUT_A20_ON   equ 0xDF    ; output port: A20 on, reset line inactive, keyboard lines idle
KBC_NULL_COMMAND    equ 0xFF    ; pulse no line; lets USB legacy emulation finish the write
SYSTEM_CONTROL_A    equ 0x92    ; the "fast A20" port of PS/2 and later chipsets
FAST_A20            equ 0x02    ; port 0x92 bit 1: A20 on
FAST_RESET          equ 0x01    ; port 0x92 bit 0: resets the processor; never set it
DELAY_PORT          equ 0x80    ; POST code port: writing it takes about a microsecond

loader_start:
    jmp short entered
    align 8
; Filled in by tools/mkimage.py: the mark the boot sector looks for, a
; value that makes the 16-bit words of the loader's sectors sum to zero
; (the boot sector checks that before it jumps here), and one record per
; program, the x87 program's first, with the fields below (PROGRAM_FIELDS
; in mkimage.py, in this order).
parameters:
    db "BOOTPARM"
checksum_fixup:     dd 0
x87_program:        times PROGRAM_FIELDS dd 0
sse2_program:       times PROGRAM_FIELDS dd 0

; The chosen program's record is copied here.
program:
program_lba:        dd 0        ; first sector of the flat program on the disk
program_sectors:    dd 0        ; its length in sectors
bss_start:          dd 0        ; zero-initialised part: address
bss_size:           dd 0        ;   and length in bytes, a multiple of 4
memory_end:         dd 0        ; RAM must be usable from 16 MiB up to here
memory_mib:         dd 0        ; the RAM size to tell the user about
program_crc:        dd 0        ; CRC-32 of its sectors as written

; A chain-loader pointed at the first partition instead of the disk (GRUB's
; "chainloader --force (hdN,msdos1)+1") loads this file's first sector to
; 0x7C00, where a boot sector runs, and jumps to it: everything here is
; linked for 0x7E00 and would run on wrong addresses into a reset. So the
; first instructions ask where they are, and this sector alone, position
; independent, says what happened and stops.
entered:
    call .where
.where:
    pop bx                      ; the offset .where was reached at
    cmp bx, .where
    je start
    push cs
    pop ds
    lea si, [bx + wrong_place_message - .where]
    mov ax, 0x0003              ; text mode 3, which clears the screen
    int 0x10
.print:
    lodsb
    test al, al
    jz .halt
    mov ah, 0x0E                ; teletype output
    mov bx, 0x0007
    int 0x10
    jmp short .print
.halt:
    cli
    hlt
    jmp short .halt
wrong_place_message:
    db "The demo's loader was started as a boot sector (its partition was booted).", 13, 10
    db "Boot the disk itself, not its first partition.", 0
%if wrong_place_message - loader_start > 512 - 128
%error "the wrong-place check must stay in the loader's first sector"
%endif

start:
    mov [read_sectors], si
    mov [boot_drive], dl
    call choose_program
    call check_memory
    call enable_a20
    call load_program
    jmp enter_protected_mode

; ---- 1. the processor ---------------------------------------------------------

; Both programs are compiled for the Pentium Pro's instruction set, whose
; floating-point compares (FCOMI) and conditional moves the compiler uses
; throughout; a Pentium, a 486 or a K6 would stop at the first of them
; with an invalid-opcode fault, which the program has no handler for.
choose_program:
    pushfd                      ; try to flip EFLAGS.ID
    pop eax
    mov ecx, eax
    xor eax, EFLAGS_ID
    push eax
    popfd
    pushfd
    pop eax
    push ecx
    popfd                       ; the flags as they were
    xor eax, ecx
    mov si, no_cpuid_message
    test eax, EFLAGS_ID
    jz .unsuitable
    xor eax, eax
    cpuid                       ; EAX: the highest leaf there is
    test eax, eax
    jz .unsuitable
    mov eax, CPUID_FEATURES
    cpuid
    mov si, no_fpu_message
    test edx, CPUID_FPU
    jz .unsuitable
    mov si, no_cmov_message
    test edx, CPUID_CMOV
    jz .unsuitable
    mov si, x87_program
    and edx, CPUID_SSE2 | CPUID_FXSR
    cmp edx, CPUID_SSE2 | CPUID_FXSR
    jne .chosen
    mov si, sse2_program
.chosen:
    mov di, program
    mov cx, PROGRAM_FIELDS
    rep movsd
    ret
.unsuitable:
    call print_message
    mov si, processor_message
    call print
    jmp halt

; ---- 2. memory --------------------------------------------------------------

; The program and its zero-initialised data must fit in RAM above 16 MiB.
check_memory:
    mov dword [covered_end], PROGRAM_BASE
%if MEMORY_QUERIES & MEMORY_BY_E820
    call covered_by_e820
    jnc .answered
%endif
%if MEMORY_QUERIES & MEMORY_BY_E801
    call covered_by_e801
    jnc .answered
%endif
    mov si, memory_unknown_message
    jmp fail_needing_memory
.answered:
    mov eax, [covered_end]
    cmp eax, [memory_end]
    jb .too_little
    ret
.too_little:
    mov si, memory_short_message
    jmp fail_needing_memory

; The BIOS memory map (INT 15h E820) lists regions in no particular order
; and may split usable RAM into touching pieces. Each pass over the list
; extends covered_end by any usable region that contains it; passes repeat
; until one adds nothing. CF set if the BIOS has no map.
covered_by_e820:
    mov eax, [covered_end]
    mov [pass_start], eax
    xor ebx, ebx                ; continuation value: 0 asks for the first entry
    mov word [entries_seen], 0
    mov word [map_entries], 0
.next_entry:
    mov dword [entry_attributes], E820_ENABLED  ; for BIOSes that fill 20 bytes
    mov eax, E820_QUERY
    mov edx, E820_SMAP
    mov ecx, 24
    mov di, entry
    int 0x15
    jc .end_of_map              ; some BIOSes end the list with carry
    cmp eax, E820_SMAP
    jne .end_of_map
    inc word [entries_seen]
    call extend_by_entry
    call keep_entry
    test ebx, ebx               ; 0: that was the last entry
    jnz .next_entry
.end_of_map:
    cmp word [entries_seen], 0
    je .no_map
    mov eax, [covered_end]
    cmp eax, [pass_start]
    jne covered_by_e820         ; something grew: another pass
    clc
    ret
.no_map:
    stc
    ret

extend_by_entry:
    cmp dword [entry_type], E820_USABLE
    jne .done
    test byte [entry_attributes], E820_ENABLED
    jz .done
    cmp dword [entry_base + 4], 0
    jne .done                   ; above 4 GiB: out of the program's reach
    mov eax, [entry_base]
    cmp eax, [covered_end]
    ja .done                    ; starts above the covered part: maybe next pass
    add eax, [entry_length]
    mov edx, [entry_length + 4]
    adc edx, 0
    jz .below_4g
    or eax, -1                  ; reaches past 4 GiB: count it as covering all
.below_4g:
    cmp eax, [covered_end]
    jbe .done
    mov [covered_end], eax
.done:
    ret

; Copies a valid entry into the program's memory map; every pass over the
; BIOS's list writes the same entries again.
keep_entry:
    test byte [entry_attributes], E820_ENABLED
    jz .done
    movzx edi, word [map_entries]
    cmp di, MAP_ENTRIES_MAX
    jae .done
    inc word [map_entries]
    imul edi, edi, MAP_ENTRY_BYTES
    add edi, MULTIBOOT_MAP
    mov dword [di], MAP_ENTRY_BYTES - 4
    mov si, entry
    add di, 4
    mov cx, 5                   ; base, length and type: five dwords
    rep movsd
.done:
    ret

; The older INT 15h E801 gives the RAM between 1 and 16 MiB in KiB (AX or
; CX) and the RAM from 16 MiB on in 64 KiB blocks (BX or DX). CF set if the
; BIOS does not answer.
covered_by_e801:
    xor bx, bx
    xor cx, cx
    xor dx, dx
    mov ax, E801_QUERY
    int 0x15
    jc .no_answer
    test cx, cx                 ; some BIOSes answer in CX/DX only, some in AX/BX only
    jnz .answer_in_dx
    mov dx, bx
.answer_in_dx:
    movzx eax, dx
    shl eax, 16
    add eax, PROGRAM_BASE
    mov [covered_end], eax
    clc
    ret
.no_answer:
    stc
    ret

; ---- 3. the A20 gate ---------------------------------------------------------

; The 8086 had 20 address lines, so FFFF:0010 and above wrapped around to
; address 0, and some programs came to rely on it. Later PCs keep line 20
; tied to zero until told otherwise, so that every odd megabyte aliases the
; one below it. Undo that. There is no single standard way, so try them in
; order of safety, and believe only the wrap-around test.
enable_a20:
    call a20_is_on
    jnc .done
%if A20_METHODS & A20_BY_BIOS
    mov ax, A20_BIOS_ENABLE     ; ask the BIOS, which knows its chipset
    int 0x15
    call a20_wait
    jnc .done
%endif
%if A20_METHODS & A20_BY_8042
    call a20_by_keyboard_controller
    call a20_wait
    jnc .done
%endif
%if A20_METHODS & A20_BY_PORT_92
    in al, SYSTEM_CONTROL_A
    or al, FAST_A20
    and al, ~FAST_RESET & 0xFF
    out SYSTEM_CONTROL_A, al
    call a20_wait
    jnc .done
%endif
    mov si, a20_message
    jmp fail
.done:
    ret

; The IBM AT put the gate on a spare output line of its keyboard controller.
a20_by_keyboard_controller:
    call kbc_wait
    jc .done
    mov al, KBC_WRITE_OUTPUT
    out KBC_COMMAND, al
    call kbc_wait
    jc .done
    mov al, KBC_OUTPUT_A20_ON
    out KBC_DATA, al
    call kbc_wait
    jc .done
    mov al, KBC_NULL_COMMAND
    out KBC_COMMAND, al
    call kbc_wait
.done:
    ret

; Waits until the controller has taken the last byte. A machine without an
; 8042 reads 0xFF from the port for ever, so give up after about 65 ms.
kbc_wait:
    mov cx, 0xFFFF
.poll:
    in al, KBC_STATUS
    test al, KBC_INPUT_FULL
    jz .ready
    out DELAY_PORT, al
    loop .poll
    stc
    ret
.ready:
    clc
    ret

; The gate may take a while to move (the 8042 is a slow microcontroller):
; test repeatedly for about 65 ms. CF clear once A20 is on.
a20_wait:
    mov cx, 0xFFFF
.poll:
    call a20_is_on
    jnc .done
    out DELAY_PORT, al
    loop .poll
    stc
.done:
    ret

; CF clear if A20 is on: with the line held at zero, FFFF:0510 (0x100500)
; is the same byte as 0000:0500.
a20_is_on:
    push ds
    push es
    push ax
    xor ax, ax
    mov ds, ax
    not ax
    mov es, ax
    mov al, [0x0500]
    mov ah, [es:0x0510]
    mov byte [0x0500], 0x00
    mov byte [es:0x0510], 0xFF
    cmp byte [0x0500], 0xFF     ; our 0xFF landed on 0x0500: wrapped
    mov [es:0x0510], ah         ; restore in this order so that, if the two
    mov [0x0500], al            ; are one byte, it ends with its own value
    pop ax
    pop es
    pop ds
    je .wrapped
    clc
    ret
.wrapped:
    stc
    ret

; ---- 4. the program ----------------------------------------------------------

; BIOS disk services work only in real mode, which reaches only the first
; megabyte. So read a chunk into a low buffer, then copy it up, leaving the
; BIOS usable for the next chunk. A stick written badly, or worn, can read
; without error and still hand back the wrong bytes, so every chunk goes
; into a CRC-32 too, and the program runs only if the sum is the one
; written with it.
load_program:
    mov dword [crc], 0xFFFFFFFF
    mov eax, [program_lba]
    mov edx, [program_sectors]
    mov edi, PROGRAM_BASE
.next_chunk:
    mov ecx, CHUNK_SECTORS
    cmp edx, ecx
    jae .full_chunk
    mov ecx, edx
.full_chunk:
    push es
    push word CHUNK_SEGMENT
    pop es
    xor bx, bx
    call [read_sectors]         ; EAX block, CX count, ES:BX buffer
    pop es
    jc .read_failed
    call add_chunk_to_crc
    call copy_chunk
    add eax, ecx
    sub edx, ecx
    jnz .next_chunk
    mov eax, [crc]
    not eax
    cmp eax, [program_crc]
    jne .damaged
    ret
.read_failed:
    mov si, disk_message
    jmp fail
.damaged:
    mov si, damaged_message
    jmp fail

; Runs the ECX sectors in the chunk buffer through the CRC-32 in crc, one
; bit at a time: a few million steps for the whole program, nothing beside
; the disk reads.
add_chunk_to_crc:
    pushad
    mov edx, [crc]
    shl cx, 9                   ; sectors to bytes, at most 32 KiB
    push ds
    push word CHUNK_SEGMENT
    pop ds
    xor si, si
.byte:
    lodsb
    xor dl, al
    mov bl, 8
.bit:
    shr edx, 1
    jnc .next_bit
    xor edx, CRC32_POLYNOMIAL
.next_bit:
    dec bl
    jnz .bit
    loop .byte
    pop ds
    mov [crc], edx
    popad
    ret

; Copies ECX sectors from the chunk buffer to EDI and advances EDI past them.
;
; Real mode addresses data through 64 KiB segment limits, but the processor
; checks offsets against limits it cached when a segment register was last
; loaded in protected mode, and loading one in real mode changes only the
; base. So a moment in protected mode with a flat 4 GiB data segment leaves
; DS and ES able to take 32-bit offsets back in real mode ("unreal" mode).
; That keeps all of the loading in one mode, next to the BIOS calls, instead
; of a protected-mode copy routine with its own entry and exit. It is redone
; before every chunk in case a BIOS call switched modes and reset the
; limits; interrupts stay off while the limits are in doubt.
copy_chunk:
    pushad
    cli
    lgdt [gdt_register]
    mov eax, cr0
    or al, CR0_PROTECTED
    mov cr0, eax
    jmp .flush                  ; drop instructions decoded in real mode
.flush:
    mov bx, DATA_SELECTOR
    mov ds, bx
    mov es, bx
    and al, ~CR0_PROTECTED & 0xFF
    mov cr0, eax
    xor bx, bx
    mov ds, bx
    mov es, bx
    mov esi, CHUNK_SEGMENT << 4
    shl ecx, 7                  ; sectors to dwords
    a32 rep movsd
    sti
    mov [copy_end], edi
    popad
    mov edi, [copy_end]
    ret

; ---- 5. protected mode and the jump ------------------------------------------

enter_protected_mode:
    ; The BIOS's answer in KiB of conventional memory: the extended BIOS data
    ; area sits right above it, so the stack must stay below.
    int 0x12
    movzx ebx, ax
    shl ebx, 10
    mov eax, STACK_TOP
    cmp ebx, eax
    jae .stack_fits
    mov eax, ebx
.stack_fits:
    and eax, ~15
    mov [stack_top], eax

    ; Only the processor's interrupt flag goes off: the program loads its
    ; own interrupt table, reprograms both interrupt controllers and then
    ; enables interrupts itself, so their masks are left as the BIOS had them.
    cli
    lgdt [gdt_register]
    mov eax, cr0
    or al, CR0_PROTECTED
    mov cr0, eax
    jmp CODE_SELECTOR:protected_mode

bits 32
protected_mode:
    mov ax, DATA_SELECTOR
    mov ds, ax
    mov es, ax
    mov fs, ax
    mov gs, ax
    mov ss, ax
    mov esp, [stack_top]

    mov edi, [bss_start]
    mov ecx, [bss_size]
    shr ecx, 2
    xor eax, eax
    rep stosd

    call fill_multiboot_info
    fninit                      ; all exceptions masked, round to nearest
    push dword EFLAGS_CLEAR
    popfd
    mov eax, MULTIBOOT_MAGIC
    mov ebx, MULTIBOOT_INFO
    jmp CODE_SELECTOR:PROGRAM_BASE

; What the program learns of the machine: the drive it came from, the
; BIOS's memory map where E820 gave one, and who loaded it.
fill_multiboot_info:
    mov edi, MULTIBOOT_INFO
    mov ecx, MB_INFO_BYTES / 4
    xor eax, eax
    rep stosd
    mov ebx, MULTIBOOT_INFO
    mov eax, MB_BOOT_DEVICE | MB_LOADER_NAME
    movzx ecx, word [map_entries]
    jecxz .no_map
    or eax, MB_MEMORY_MAP
    imul ecx, ecx, MAP_ENTRY_BYTES
    mov [ebx + MB_MMAP_LENGTH], ecx
    mov dword [ebx + MB_MMAP_ADDR], MULTIBOOT_MAP
.no_map:
    mov [ebx + MB_FLAGS], eax
    movzx eax, byte [boot_drive]
    shl eax, 24
    or eax, NO_PARTITION
    mov [ebx + MB_BOOT_DEVICE_FIELD], eax
    mov dword [ebx + MB_LOADER_NAME_FIELD], loader_name
    ret

bits 16

; ---- failures ------------------------------------------------------------------

; Prints the message at SI, then " NN MiB of RAM.", and stops.
fail_needing_memory:
    call print_message
    mov eax, [memory_mib]
    call print_decimal
    mov si, ram_message
    call print
    jmp halt

; Prints the message at SI and stops.
fail:
    call print_message
halt:
    cli
    hlt
    jmp halt

; Switches to the 80x25 text mode (which also clears the screen; the BIOS
; may have left a logo in a graphics mode) and prints the text at SI.
print_message:
    mov ax, 0x0003
    int 0x10
print:
    lodsb
    test al, al
    jz .done
    mov ah, 0x0E                ; teletype output
    mov bx, 0x0007              ; page 0, light grey
    int 0x10
    jmp print
.done:
    ret

; Prints EAX in decimal.
print_decimal:
    mov ebx, 10
    xor cx, cx
.divide:
    xor edx, edx
    div ebx
    push dx
    inc cx
    test eax, eax
    jnz .divide
.digit:
    pop ax
    add al, '0'
    mov ah, 0x0E
    mov bx, 0x0007
    int 0x10
    loop .digit
    ret

no_cpuid_message:       db "This processor has no CPUID instruction.", 0
no_fpu_message:         db "This processor has no floating-point unit.", 0
no_cmov_message:        db "This processor lacks the Pentium Pro's instructions (CMOV, FCOMI).", 0
processor_message:      db 13, 10, "This demo needs a Pentium Pro, Pentium II or newer processor.", 0
damaged_message:        db "The demo program on this disk is damaged (checksum mismatch).", 13, 10
                        db "Write the image again.", 0
memory_short_message:   db "Not enough memory: this demo needs ", 0
memory_unknown_message: db "Memory size unknown: the BIOS answers neither INT 15h E820 nor E801.", 13, 10
                        db "This demo needs ", 0
ram_message:            db " MiB of RAM.", 0
a20_message:            db "Cannot enable address line A20 (tried the BIOS, the 8042 and port 0x92).", 13, 10
                        db "This demo needs the memory above 1 MiB, which stays out of reach.", 0
disk_message:           db "Disk read failed while loading the demo program.", 13, 10
                        db "This demo needs a boot disk that the BIOS can read.", 0
loader_name:            db "demo BIOS loader", 0

; Flat segments: base 0, limit 4 GiB (0xFFFFF in 4 KiB pages), ring 0.
; The program keeps running on this table (its interrupt gates name
; selector 0x08), so it lives here in low memory, which the program leaves
; alone.
align 8
gdt:
    dq 0                        ; the null descriptor
    dw 0xFFFF, 0x0000           ; 0x08 code: limit 15:0, base 15:0
    db 0x00, 0x9A, 0xCF, 0x00   ;   base 23:16, present execute/read, 4 KiB pages 32-bit, base 31:24
    dw 0xFFFF, 0x0000           ; 0x10 data
    db 0x00, 0x92, 0xCF, 0x00   ;   present read/write
gdt_end:
gdt_register:
    dw gdt_end - gdt - 1
    dd gdt

read_sectors:   dw 0            ; the boot sector's routine
boot_drive:     db 0            ; from DL, for the program's record
map_entries:    dw 0            ; entries kept for the program's memory map
covered_end:    dd 0
pass_start:     dd 0
entries_seen:   dw 0
stack_top:      dd 0
copy_end:       dd 0
crc:            dd 0
align 4
entry:                          ; one E820 answer
entry_base:         dq 0
entry_length:       dq 0
entry_type:         dd 0
entry_attributes:   dd 0
