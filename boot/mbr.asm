; The master boot record: the first sector of the disk.
;
; The BIOS copies this sector to 0x7C00 and jumps to it in real mode, with
; the number of the drive it booted from in DL. Its only job is to bring in
; the second stage (boot/loader.asm), which sits in the sectors right after
; this one, and to hand over the drive number and the disk read routine
; below, which the loader keeps using for the program itself.
;
; The sector ends in a partition table with one active entry: a BIOS that
; boots a USB stick "as a hard disk" looks for exactly that before it will
; run the code.
;
; Assemble with -DFORCE_CHS to skip the INT 13h extensions and exercise the
; cylinder/head/sector path on a BIOS that has them (debugging only).

bits 16
org 0x7C00

LOADER_ADDRESS  equ 0x7E00      ; the loader runs right above this sector
LOADER_LBA      equ 1           ; and starts in the second sector
READ_ATTEMPTS   equ 4           ; floppies and old drives fail a read now and then

; Fixed places in the sector that tools/mkimage.py fills in.
LOADER_SECTORS_OFFSET equ 0x1B6 ; word: sectors of the loader
DISK_SIGNATURE_OFFSET equ 0x1B8 ; left zero: an operating system may write its id here

; INT 13h services
DISK_RESET          equ 0x00
DISK_READ_CHS       equ 0x02    ; AL = sector count, here always 1
DISK_GET_GEOMETRY   equ 0x08
DISK_EXT_CHECK      equ 0x41
DISK_EXT_READ       equ 0x42
EXT_CHECK_MAGIC     equ 0x55AA  ; BX in; the BIOS answers with it byte-swapped
EXT_SUBSET_PACKET   equ 0x01    ; CX bit: packet calls (AH=42h) are supported

start:
    ; Some BIOSes enter at 07C0:0000 rather than 0000:7C00; all labels here
    ; assume segment 0, so make it so before anything else.
    jmp 0:.zero_segment
.zero_segment:
    cli                         ; no interrupt while SS:SP is half set
    xor ax, ax
    mov ds, ax
    mov es, ax
    mov ss, ax
    mov sp, 0x7C00              ; the stack grows down from below this sector
    sti
    cld
    mov [boot_drive], dl

%ifndef FORCE_CHS
    ; The INT 13h extensions read by 64-bit block number and have no
    ; cylinder limit (1024 cylinders of CHS reach only 8 GiB, and USB
    ; sticks often have made-up geometry). Use them where present.
    mov ah, DISK_EXT_CHECK
    mov bx, EXT_CHECK_MAGIC
    int 0x13
    jc .use_chs
    cmp bx, 0xAA55
    jne .use_chs
    test cl, EXT_SUBSET_PACKET
    jz .use_chs
    mov byte [use_extensions], 1
    jmp .read_loader
.use_chs:
%endif
    ; Without the extensions, reads name cylinder, head and sector, so the
    ; drive's geometry as the BIOS sees it is needed.
    mov ah, DISK_GET_GEOMETRY
    mov dl, [boot_drive]
    xor di, di                  ; ES:DI = 0 works around BIOSes that look at it
    int 0x13
    jc .disk_failed
    xor ax, ax
    mov es, ax                  ; the call may return a table pointer in ES:DI
    and cx, 0x3F                ; CL bits 0-5: highest sector number (from 1)
    jz .disk_failed
    mov [sectors_per_track], cx
    movzx dx, dh                ; DH: highest head number (from 0)
    inc dx
    mov [heads], dx

.read_loader:
    mov eax, LOADER_LBA
    mov cx, [loader_sectors]
    mov bx, LOADER_ADDRESS
    call read_sectors
    jc .disk_failed
    mov dl, [boot_drive]
    mov si, read_sectors
    jmp 0:LOADER_ADDRESS

.disk_failed:
    mov si, disk_message
    ; Clear the screen into the 80x25 text mode and print the message at DS:SI,
    ; then stop for good.
    mov ax, 0x0003              ; set mode 3
    int 0x10
.print:
    lodsb
    test al, al
    jz .halt
    mov ah, 0x0E                ; teletype output
    mov bx, 0x0007              ; page 0, light grey
    int 0x10
    jmp .print
.halt:
    cli
    hlt
    jmp .halt

; Reads CX sectors (1 to 127) starting at block EAX into ES:BX; the loader
; calls it too. The caller keeps the buffer within one 64 KiB block of
; physical memory: the PC's DMA controller counts addresses in 16 bits plus
; a page register, so a transfer across such a boundary wraps or fails.
; Returns with CF set if a read failed after every retry. Keeps all
; registers; expects DS = 0.
read_sectors:
    pushad
    cmp byte [use_extensions], 0
    je .by_chs
    mov [packet_offset], bx
    mov [packet_segment], es
    mov [packet_block], eax
    mov si, packet
    mov ah, DISK_EXT_READ
    call disk_call
    jmp .done

.by_chs:
    ; One sector per call: multi-sector CHS reads may not cross a track or
    ; head on some BIOSes.
    mov di, cx
.next_sector:
    push eax
    xor edx, edx
    movzx ecx, word [sectors_per_track]
    div ecx                     ; EAX = track, EDX = sector within the track
    inc dx                      ; sectors count from 1
    mov cl, dl
    xor edx, edx
    movzx esi, word [heads]
    div esi                     ; EAX = cylinder, EDX = head
    cmp eax, 1023               ; CHS has 10 bits of cylinder
    ja .beyond_chs
    mov dh, dl
    mov ch, al                  ; cylinder bits 0-7
    shl ah, 6
    or cl, ah                   ; cylinder bits 8-9 in CL bits 6-7
    mov ax, (DISK_READ_CHS << 8) | 1
    call disk_call
    pop eax
    jc .done
    inc eax
    add bx, 512
    dec di
    jnz .next_sector
    jmp .done
.beyond_chs:
    pop eax
    stc
.done:
    popad
    ret

; Issues INT 13h with AH and the other registers as given and DL = the boot
; drive, up to READ_ATTEMPTS times, resetting the drive between attempts
; (floppy and early hard disk controllers need a recalibrate after an
; error). For a packet read CX is the sector count. CF set if every
; attempt failed.
disk_call:
    mov dl, [boot_drive]
    mov bp, READ_ATTEMPTS
.attempt:
    cmp ah, DISK_EXT_READ
    jne .call
    mov [packet_count], cx      ; a failed read leaves there what it managed
.call:
    pusha                       ; BIOSes are not trusted to keep registers
    int 0x13
    popa
    jnc .ok
    pusha
    mov ah, DISK_RESET
    int 0x13
    popa
    dec bp
    jnz .attempt
    stc
.ok:
    ret

disk_message: db "Disk read failed: the boot loader could not be read from the boot disk.", 0

boot_drive:         db 0
use_extensions:     db 0
sectors_per_track:  dw 0
heads:              dw 0

align 4
packet:             ; disk address packet for AH=42h
    db 16           ; its size
    db 0
packet_count:   dw 0
packet_offset:  dw 0
packet_segment: dw 0
packet_block:   dd 0, 0

    ; A negative count here means the code has outgrown the boot sector.
    times LOADER_SECTORS_OFFSET - ($ - $$) db 0
loader_sectors: dw 0
    times 510 - ($ - $$) db 0   ; disk signature and partition table: mkimage.py
    dw 0xAA55                   ; the BIOS runs the sector only with this mark
