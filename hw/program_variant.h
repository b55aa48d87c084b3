// Which program this is: "x87" or "sse2" on the PC (the loader chose it by
// what the processor has), "host" on the simulated PC.
#pragma once

extern const char program_variant[];
