// The SSE2 program, carried inside the loader as tools/mkimage.py wrote it
// (--efi-program): the loader needs no file system but the one the
// firmware loaded it from, and checks the bytes by their CRC-32.
    .section .rdata, "dr"
    .p2align 4
    .globl program_blob, program_blob_end
program_blob:
    .incbin PROGRAM_BLOB_FILE
program_blob_end:
