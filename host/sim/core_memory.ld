/* The core's own globals in two ranges of their own, so that the simulated
   PC's power-on can bring them back to what the executable gives them, as
   the PC's loader does for the program (host/sim/core_memory.cpp). Added to
   the default linker script, not replacing it. Each range comes before the
   default's own section in the script, so that it takes the core's input
   sections first; the core's read-only data after relocation (.data.rel.ro)
   stays where the default puts it, before both. */
SECTIONS
{
    .core_data : {
        core_data_start = .;
        *libcore_*.a:*(.data .data.*)
        core_data_end = .;
    }
}
INSERT BEFORE .data;

SECTIONS
{
    .core_bss : {
        core_bss_start = .;
        *libcore_*.a:*(.bss .bss.*)
        core_bss_end = .;
    }
}
INSERT BEFORE .bss;
