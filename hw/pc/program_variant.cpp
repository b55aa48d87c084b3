// Which of the two programs this is ("x87" or "sse2"): the loader chose it
// by what the processor has. Nothing in the program reads it; a debugger or
// the emulator's monitor does, on the running machine.
extern const char program_variant[] __attribute__((used, section(".rodata.kept"))) = PROGRAM_VARIANT;
