// The processors of the machine as the core sees them, supplied by the
// platform: the PC starts its other processors by INIT-SIPI-SIPI, the
// simulated PC on threads (or lets one thread stand for several, taking
// their pieces in a scrambled order). Every processor but the first runs
// take_shared_work (hw/shared_work.h) and nothing else.
#pragma once
#include <stdint.h>

// Starts every other processor the machine has; those that do not answer
// are left out. Called once, first thing at start-up, interrupts off.
void start_other_processors();
// How many processors a job is cut for: 1 or more.
int32_t sharing_processors();
// 0: the pieces of a job are handed out in order. Otherwise a key that
// scrambles the order, to show that no piece depends on another.
uint32_t piece_order_key();
// A waiting processor's pause between two looks at shared memory.
void pause_processor();
// Waits until the word no longer holds `seen`: the other processors'
// wait for the next job. A spin with pauses on the PC, a sleep in the
// host's kernel on the simulated one.
void wait_while_unchanged(const volatile uint32_t* word, uint32_t seen);
// Wakes every processor waiting on the word, after it changed.
void wake_waiting_processors(const volatile uint32_t* word);
