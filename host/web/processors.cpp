// The web page runs on one thread: one processor, and nothing ever waits.
#include "hw/processors.h"

void start_other_processors() {}
int32_t sharing_processors() { return 1; }
uint32_t piece_order_key() { return 0; }
void pause_processor() {}
void wait_while_unchanged(const volatile uint32_t*, uint32_t) {}
void wake_waiting_processors(const volatile uint32_t*) {}
