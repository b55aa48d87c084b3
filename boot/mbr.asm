; The master boot record: the first sector of the disk.
;
; The BIOS copies this sector to 0x7C00 and jumps to it in real mode, with
; the number of the drive it booted from in DL. Its only job is to bring in
; the second stage (boot/loader.asm), which sits in the sectors right after
; this one, check that it arrived whole, and hand over the drive number and
; the disk read routine below, which the loader keeps using for the program.
;
; The sector ends in a partition table with one active entry: a BIOS that
; boots a USB stick "as a hard disk" looks for exactly that before it will
; run the code. A BIOS that boots the stick as a floppy or ZIP drive instead
; may write a BIOS parameter block of its own into the copy it loaded, at
; the place where a FAT boot sector keeps one; so the code starts after
; that place, and the sector keeps only its variables there, written before
; they are read.
;
; Assemble with -DFORCE_CHS to skip the INT 13h extensions and exercise the
; cylinder/head/sector path on a BIOS that has them (debugging only).

bits 16
org 0x7C00

LOADER_ADDRESS  equ 0x7E00      ; the loader runs right above this sector
LOADER_LBA      equ 1           ; and starts in the second sector
READ_ATTEMPTS   equ 4           ; floppies and old drives fail a read now and then

; The loader starts with a jump and, at this offset, its parameter block's
; mark "BOOTPARM"; tools/mkimage.py makes the 16-bit words of all its
; sectors sum to 0.
LOADER_MARK_OFFSET  equ 8
LOADER_MARK         equ 'BOOT'  ; the mark's first four bytes

; Fixed places in the sector that tools/mkimage.py fills in.
LOADER_SECTORS_OFFSET equ 0x1B6 ; word: sectors of the loader
DISK_SIGNATURE_OFFSET equ 0x1B8 ; left zero: an operating system may write its id here

; Bytes 3 to 0x3D: an OEM name and a FAT12/16 parameter block, which is
; what a BIOS emulating a floppy or ZIP drive writes. Whatever lands there
; is overwritten below before it could be read.
PARAMETER_BLOCK_END equ 0x3E
boot_drive          equ 0x7C10
use_extensions      equ 0x7C11
sectors_per_track   equ 0x7C14  ; dword, from 1 to 63
heads               equ 0x7C18  ; dword, from 1 to 256
packet              equ 0x7C20  ; disk address packet for AH=42h, 16 bytes
packet_size         equ packet      ; byte: 16
packet_count        equ packet + 2  ; word
packet_offset       equ packet + 4  ; word
packet_segment      equ packet + 6  ; word
packet_block        equ packet + 8  ; qword
PACKET_BYTES        equ 16

; INT 13h services
DISK_RESET          equ 0x00
DISK_READ_CHS       equ 0x02    ; AL = sector count, here always 1
DISK_GET_GEOMETRY   equ 0x08
DISK_EXT_CHECK      equ 0x41
DISK_EXT_READ       equ 0x42
EXT_CHECK_MAGIC     equ 0x55AA  ; BX in; the BIOS answers with it byte-swapped
EXT_SUBSET_PACKET   equ 0x01    ; CX bit: packet calls (AH=42h) are supported

    jmp short start             ; the two bytes and the nop a FAT boot sector starts with
    nop
    times PARAMETER_BLOCK_END - ($ - $$) db 0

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
    ; Clear the variables' area (it may hold a BIOS's parameter block).
    mov di, boot_drive
    mov cx, packet + PACKET_BYTES - boot_drive
    rep stosb
    mov [boot_drive], dl
    mov byte [packet_size], PACKET_BYTES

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
    inc byte [use_extensions]   ; from 0 to 1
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
    mov [sectors_per_track], cx ; the upper words stay 0 from the clearing
    mov al, dh                  ; DH: highest head number (from 0)
    inc ax
    mov [heads], ax

.read_loader:
    xor eax, eax
    inc ax                      ; block LOADER_LBA
    mov cx, [loader_sectors]
    mov bx, LOADER_ADDRESS
    call read_sectors
    jc .disk_failed

    ; A stick written badly, or worn, can read without error and still hand
    ; back the wrong bytes: run the loader only if it is the one written.
    cmp dword [LOADER_ADDRESS + LOADER_MARK_OFFSET], LOADER_MARK
    jne .damaged
    mov si, LOADER_ADDRESS
    mov cx, [loader_sectors]
    shl cx, 8                   ; sectors to words
    xor dx, dx
.sum:
    lodsw
    add dx, ax
    loop .sum                   ; keeps the flags of the last add: ZF if the sum is 0
    jnz .damaged

    mov dl, [boot_drive]
    mov si, read_sectors
    jmp 0:LOADER_ADDRESS

.damaged:
    mov si, damaged_message
    jmp .fail
.disk_failed:
    mov si, disk_message
.fail:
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
    mov ecx, [sectors_per_track]
    div ecx                     ; EAX = track, EDX = sector within the track
    inc dx                      ; sectors count from 1
    mov cl, dl
    xor edx, edx
    mov esi, [heads]
    div esi                     ; EAX = cylinder, EDX = head
    ; CHS has 10 bits of cylinder. mkimage.py keeps the image within them
    ; for the geometry it writes; a BIOS's other geometry that reaches
    ; further reads the wrong sectors, which the checks after the reads see.
    mov dh, dl
    mov ch, al                  ; cylinder bits 0-7
    shl ah, 6
    or cl, ah                   ; cylinder bits 8-9 in CL bits 6-7
    mov ax, (DISK_READ_CHS << 8) | 1
    call disk_call
    pop eax
    jc .done
    inc eax
    add bh, 2                   ; 512 bytes on
    dec di
    jnz .next_sector
.done:
    popad
    ret

; Issues INT 13h with AH and the other registers as given and DL = the boot
; drive, up to READ_ATTEMPTS times, resetting the drive between attempts
; (floppy and early hard disk controllers need a recalibrate after an
; error). For a packet read CX is the sector count (a failed read leaves
; in the packet what it managed, so it is set again before every attempt;
; for a CHS read the packet is unused). CF set if every attempt failed.
disk_call:
    mov dl, [boot_drive]
    mov bp, READ_ATTEMPTS
.attempt:
    mov [packet_count], cx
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

disk_message:    db "Cannot read the boot loader.", 0
damaged_message: db "Damaged boot loader: write the image again.", 0

    ; A negative count here means the code has outgrown the boot sector.
    times LOADER_SECTORS_OFFSET - ($ - $$) db 0
loader_sectors: dw 0
    times 510 - ($ - $$) db 0   ; disk signature and partition table: mkimage.py
    dw 0xAA55                   ; the BIOS runs the sector only with this mark
