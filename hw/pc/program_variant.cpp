// Which of the two programs this is ("x87" or "sse2"): the loader chose it
// by what the processor has. The fault screen names it; a debugger or the
// emulator's monitor reads it on the running machine.
#include "hw/program_variant.h"

const char program_variant[] __attribute__((used, section(".rodata.kept"))) = PROGRAM_VARIANT;
