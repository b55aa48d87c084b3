/* The program image: linked for 16 MiB, entry at its first byte. The boot
   loader copies everything up to __load_end and clears __bss_start up to
   __bss_end. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(entry)

SECTIONS
{
    . = 0x1000000;
    __image_start = .;

    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    /* What nothing in the program reads but a debugger or the emulator's
       monitor does (program_variant) is kept from the linker's sweep. */
    .rodata : {
        KEEP(*(.rodata.kept .rodata.kept.*))
        *(.rodata .rodata.*)
    }
    .data : {
        __data_start = .;       /* everything before it is code and constant data */
        *(.data .data.*)
    }
    . = ALIGN(16);
    __load_end = .;

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }

    /* Nothing runs before entry, so no global may need a constructor. */
    .init_array : { *(.init_array*) *(.ctors*) }
    ASSERT(SIZEOF(.init_array) == 0, "a global needs a constructor; nothing would run it")

    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*)
    }
}
