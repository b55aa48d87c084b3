; The master boot record: the first sector of the disk.
;
; The BIOS copies this sector to 0x7C00 and jumps to it in real mode, with
; the number of the drive it booted from in DL. Its only job is to bring in
; the second stage (boot/loader.asm), which sits in the sectors right after
; this one, check that it arrived whole, and hand over the drive number;
; the loader reads the program itself.
;
; The drive in DL is not always this sector's own. A boot loader that
; chain-loads a disk's first sector (GRUB's "chainloader (hd1)+1") may leave
; in DL the drive of its own root instead, and read from there this sector's
; second stage would be some other disk's sectors. So this sector first
; makes sure of its disk: the one whose first sector carries the same disk
; signature (at DISK_SIGNATURE_OFFSET, which tools/mkimage.py derives from
; the image's CRC-32). It tries the drive in DL, then every hard disk the
; BIOS counts, and starts the loader of the first that matches.
;
; The sector ends in a partition table with one active entry: a BIOS that
; boots a USB stick "as a hard disk" looks for exactly that before it will
; run the code. A BIOS that boots the stick as a floppy or ZIP drive instead
; may write a BIOS parameter block of its own into the copy it loaded, at
; the place where a FAT boot sector keeps one; so the code starts after
; that place, and nothing here reads it.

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
LOADER_SECTORS_OFFSET equ 0x1B6 ; word: sectors of the loader, at most 16 (see read_first_track)
DISK_SIGNATURE_OFFSET equ 0x1B8 ; dword: the disk's id, which operating systems read too

; Bytes 3 to 0x3D: an OEM name and a FAT12/16 parameter block, which is
; what a BIOS emulating a floppy or ZIP drive writes.
PARAMETER_BLOCK_END equ 0x3E

; BIOS drive numbers: floppies from 00h, hard disks from 80h. The IBM XT's
; BIOS kept the number of fixed disks in its data area at 0040:0075, and
; every BIOS since does, counting the sticks and CDs it presents as hard
; disks too.
FIRST_HARD_DISK     equ 0x80
BIOS_HARD_DISKS     equ 0x475   ; byte at 0040:0075
HARD_DISKS_MAX      equ 16      ; a larger count is taken as garbage, not tried drive by drive

; INT 13h services
DISK_RESET          equ 0x00
DISK_READ_CHS       equ 0x02    ; AL = sector count; CH cylinder, CL sector, DH head

; INT 10h services
VIDEO_TEXT_MODE     equ 0x0003  ; AH=00h set mode 03h: 80x25 text, which clears the screen
VIDEO_TELETYPE      equ 0x0E    ; AL = character
LIGHT_GREY          equ 0x0007  ; BH page 0, BL colour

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
    push dx                     ; the drive this sector was started with, for the message

    ; From here DL is the drive being tried, DH the hard disk to try next
    ; and BL the first drive number past the BIOS's hard disks (the read
    ; below keeps every register). The drive in DL comes first, then
    ; every hard disk from 80h, the one in DL among them again: a read
    ; more, where the sector has no bytes to spare for skipping it.
    mov al, [BIOS_HARD_DISKS]
    cmp al, HARD_DISKS_MAX
    jbe .counted
    mov al, HARD_DISKS_MAX
.counted:
    add al, FIRST_HARD_DISK
    mov bl, al
    mov dh, FIRST_HARD_DISK

.try_drive:
    ; Is it this sector's disk? Its first sector says, by the signature.
    mov al, 1
    mov cl, 1                   ; sectors count from 1
    call read_first_track
    jc .next_drive
    mov eax, [$$ + DISK_SIGNATURE_OFFSET]
    cmp [LOADER_ADDRESS + DISK_SIGNATURE_OFFSET], eax
    jne .next_drive

    ; It is: the loader follows its first sector.
    mov al, [loader_sectors]
    mov cl, LOADER_LBA + 1
    call read_first_track
    jc .disk_failed

    ; A stick written badly, or worn, can read without error and still hand
    ; back the wrong bytes: run the loader only if it is the one written.
    cmp dword [LOADER_ADDRESS + LOADER_MARK_OFFSET], LOADER_MARK
    jne .damaged
    mov si, LOADER_ADDRESS
    mov cx, [loader_sectors]
    shl cx, 8                   ; sectors to words
    xor bp, bp
.sum:
    lodsw
    add bp, ax
    loop .sum                   ; keeps the flags of the last add: ZF if the sum is 0
    jnz .damaged

    xor si, si                  ; no read routine handed over: the loader reads the disk itself
    jmp LOADER_ADDRESS          ; DL: the drive it came from

.next_drive:
    mov dl, dh
    inc dh
    cmp dl, bl
    jb .try_drive
    ; No drive has it: the sector was loaded from a disk the BIOS does not
    ; list, or from a copy. Name the drive it was started with, in hex.
    ; (The 8086 documented AAM for base 10 only, but took the base from
    ; its second byte, as the Intel and AMD processors since all do.)
    pop ax
    aam 16                      ; AH = high digit, AL = low digit
    cmp al, 10                  ; 0-9 to '0'-'9', 10-15 to 'A'-'F':
    sbb al, 0x69                ;   below 10, 96h-9Fh with a borrow,
    das                         ;   which the decimal adjust takes to 30h-39h; else A1h-A6h to 41h-46h
    xchg al, ah
    cmp al, 10
    sbb al, 0x69
    das
    mov [drive_digits], ax      ; the high digit first
    mov si, not_found_message
    jmp .fail
.damaged:
    mov si, damaged_message
    jmp .fail
.disk_failed:
    mov si, disk_message
.fail:
    ; Clear the screen into the 80x25 text mode and print the message at DS:SI,
    ; then stop for good.
    mov ax, VIDEO_TEXT_MODE
    int 0x10
.print:
    lodsb
    test al, al
    jz .halt
    mov ah, VIDEO_TELETYPE
    mov bx, LIGHT_GREY
    int 0x10
    jmp .print
.halt:
    cli
    hlt
    jmp .halt

; Reads AL sectors from the first track of drive DL (cylinder 0, head 0),
; from sector CL (numbered from 1) on, into LOADER_ADDRESS. The disk's
; first sector and the loader, 17 sectors, lie on the first track of every
; drive that can hold the image (the IBM AT's MFM disks had 17 sectors a
; track, floppies have 18 or more, the geometries BIOSes make up for larger
; disks 32 or 63), so this needs neither the drive's geometry nor the INT
; 13h extensions: the cylinder/head/sector read of the first PC BIOS does,
; which every BIOS has, for every kind of drive. The buffer at 0x7E00-0x9DFF
; stays within one 64 KiB block of physical memory, as the PC's DMA
; controller needs (it counts addresses in 16 bits plus a page register).
; Tries up to READ_ATTEMPTS times, resetting the drive between attempts
; (floppy and early hard disk controllers need a recalibrate after an
; error). CF set if every attempt failed. Keeps all registers.
read_first_track:
    pusha
    mov ah, DISK_READ_CHS
    xor ch, ch                  ; cylinder 0
    mov dh, 0                   ; head 0
    mov bx, LOADER_ADDRESS
    mov bp, READ_ATTEMPTS
.attempt:
    pusha                       ; BIOSes are not trusted to keep registers
    int 0x13
    popa
    jnc .done
    pusha
    mov ah, DISK_RESET
    int 0x13
    popa
    dec bp
    jnz .attempt
    stc
.done:
    popa                        ; keeps the flags
    ret

disk_message:    db "Cannot read the boot loader.", 0
damaged_message: db "Damaged boot loader: write the image again.", 0
not_found_message:
    db "Cannot find this boot sector's own disk (it was started from drive "
drive_digits:
    db "??h).", 0

    ; A negative count here means the code has outgrown the boot sector.
    times LOADER_SECTORS_OFFSET - ($ - $$) db 0
loader_sectors: dw 0
    times 510 - ($ - $$) db 0   ; disk signature and partition table: mkimage.py
    dw 0xAA55                   ; the BIOS runs the sector only with this mark
