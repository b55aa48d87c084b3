; The CD's no-emulation boot image, for BIOSes and loaders that boot only
; such CDs (some CSMs; iPXE's sanboot of the ISO).
;
; The BIOS loads its first 2048 bytes (one CD block; tools/mkiso.py asks for
; 4 virtual sectors) to 0x7C00 and jumps there with the CD's drive number
; in DL. The CD reads in 2048-byte blocks, and the loader (boot/loader.asm)
; expects a routine that reads 512-byte sectors of the hybrid image, where
; it sits in sectors 1-16 of the system area and the programs lie inside
; the ISO's copy of demo.img (tools/mkiso.py points its parameter block
; there). So this image moves itself out of the loader's way to 0x0600,
; reads the loader to 0x7E00, checks it as the boot sector does, and hands
; over its own read routine, which reads whole CD blocks into a buffer and
; copies out the 512-byte sectors asked for.

bits 16
org 0x0600

LOAD_ADDRESS    equ 0x7C00      ; where the BIOS put this image
IMAGE_BYTES     equ 2048
LOADER_ADDRESS  equ 0x7E00
LOADER_LBA      equ 1           ; in 512-byte sectors of the hybrid image
LOADER_SECTORS  equ 16          ; tools/mkimage.py's LOADER_SECTORS
LOADER_MARK_OFFSET equ 8        ; "BOOT", the start of the loader's "BOOTPARM"
LOADER_MARK     equ 'BOOT'
READ_ATTEMPTS   equ 4
SECTORS_PER_BLOCK equ 4         ; 512-byte sectors in a 2048-byte CD block
BOUNCE_SEGMENT  equ 0x2000      ; 0x20000: 17 blocks, within one 64 KiB block of memory
PACKET_BYTES    equ 16
DISK_RESET      equ 0x00
DISK_EXT_READ   equ 0x42

start:
    cli
    xor ax, ax
    mov ds, ax
    mov es, ax
    mov ss, ax
    mov sp, LOAD_ADDRESS
    cld
    mov si, LOAD_ADDRESS
    mov di, start
    mov cx, IMAGE_BYTES / 2
    rep movsw
    sti
    jmp 0:relocated

relocated:
    mov [boot_drive], dl
    xor eax, eax
    mov al, LOADER_LBA
    mov cx, LOADER_SECTORS
    mov bx, LOADER_ADDRESS
    call read_sectors
    jc .unreadable
    cmp dword [LOADER_ADDRESS + LOADER_MARK_OFFSET], LOADER_MARK
    jne .damaged
    mov si, LOADER_ADDRESS
    mov cx, LOADER_SECTORS * 256    ; words
    xor dx, dx
.sum:
    lodsw
    add dx, ax
    loop .sum
    test dx, dx
    jnz .damaged
    mov dl, [boot_drive]
    mov si, read_sectors
    jmp 0:LOADER_ADDRESS

.damaged:
    mov si, damaged_message
    jmp .fail
.unreadable:
    mov si, disk_message
.fail:
    mov ax, 0x0003              ; text mode 3, which clears the screen
    int 0x10
.print:
    lodsb
    test al, al
    jz .halt
    mov ah, 0x0E                ; teletype output
    mov bx, 0x0007
    int 0x10
    jmp .print
.halt:
    cli
    hlt
    jmp .halt

; Reads CX 512-byte sectors (1 to 64) from sector EAX of the hybrid image
; into ES:BX, through whole CD blocks read into the bounce buffer. CF set
; if a read failed after every retry; keeps all registers; expects DS = 0.
read_sectors:
    pushad
    push es
    mov edi, eax                ; the first sector
    movzx ecx, cx
    lea esi, [eax + ecx - 1]    ; the last
    shr eax, 2                  ; its block
    shr esi, 2
    sub esi, eax
    inc si                      ; blocks to read
    mov [blocks], si
    mov [packet_block], eax
    mov word [packet_offset], 0
    mov word [packet_segment], BOUNCE_SEGMENT
    mov bp, READ_ATTEMPTS
.attempt:
    mov ax, [blocks]            ; a failed read may leave less in the packet
    mov [packet_count], ax
    mov si, packet
    mov ah, DISK_EXT_READ
    mov dl, [boot_drive]
    pusha
    int 0x13
    popa
    jnc .copy
    pusha
    mov ah, DISK_RESET
    int 0x13
    popa
    dec bp
    jnz .attempt
    pop es
    popad
    stc
    ret
.copy:
    and di, SECTORS_PER_BLOCK - 1
    shl di, 9                   ; the first sector's offset in the first block
    mov si, di
    mov di, bx
    shl cx, 9                   ; bytes
    push ds
    push word BOUNCE_SEGMENT
    pop ds
    rep movsb
    pop ds
    pop es
    popad
    clc
    ret

disk_message:    db "Cannot read the boot loader.", 0
damaged_message: db "Damaged boot loader: write the image again.", 0

boot_drive:      db 0
blocks:          dw 0
align 4
packet:          db PACKET_BYTES, 0
packet_count:    dw 0
packet_offset:   dw 0
packet_segment:  dw 0
packet_block:    dq 0

    times IMAGE_BYTES - ($ - $$) db 0
