// The PC's processors as the core sees them. Only the first one runs for
// now: the others are started by hw/pc/processor_start.cpp.
#include "hw/processors.h"

void start_other_processors() {}
int32_t sharing_processors() { return 1; }
uint32_t piece_order_key() { return 0; }
void pause_processor() { asm volatile("pause" : : : "memory"); }
void wait_while_unchanged(const volatile uint32_t* word, uint32_t seen) {
    while (__atomic_load_n(word, __ATOMIC_ACQUIRE) == seen) pause_processor();
}
void wake_waiting_processors(const volatile uint32_t*) {}
