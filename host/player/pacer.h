// Keeps the programme's ticks in step with the real clock: the PC's timer
// interrupts about 60 times a second whatever the frame code is doing.
#pragma once
#include <stdint.h>

struct Pacer {
    uint64_t origin;   // performance counter when the pacer last started
    int64_t ticks_run; // ticks run since then
};

// Starts counting ticks from now (at start-up and when the pause ends).
void start_pacer(Pacer* pacer);
// Ticks the real clock has reached but the programme has not run yet.
int64_t ticks_due(const Pacer* pacer);
// Milliseconds until the next tick falls due (0 if one is due already).
int ms_until_next_tick(const Pacer* pacer);
// Forgets a backlog the host could not keep up with: the programme then
// runs slower than real time instead of racing to catch up.
void drop_backlog(Pacer* pacer);
