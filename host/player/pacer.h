// Keeps the programme's ticks in step with the real clock: the PC's timer
// interrupts about 60 times a second whatever the frame code is doing.
// Freestanding: the desktop player and the web page pace the programme
// alike, each giving the time on its own clock (now, in seconds on a clock
// that never goes back: SDL's performance counter, performance.now()).
#pragma once
#include <stdint.h>

struct Pacer {
    double origin;     // the clock when the pacer last started, in seconds
    int64_t ticks_run; // ticks run since then
};

constexpr int MAX_FRAMES_PER_PASS = 6;  // then look at the events again
constexpr int MAX_BACKLOG_TICKS = 30;   // half a second behind: give up catching up

// Starts counting ticks from now (at start-up and when the pause ends).
void start_pacer(Pacer* pacer, double now);
// Ticks the real clock has reached but the programme has not run yet.
int64_t ticks_due(const Pacer* pacer, double now);
// Milliseconds until the next tick falls due (0 if one is due already).
int ms_until_next_tick(const Pacer* pacer, double now);
// Forgets a backlog the host could not keep up with: the programme then
// runs slower than real time instead of racing to catch up.
void drop_backlog(Pacer* pacer, double now);
// Runs the frames due by now, one tick each, at most MAX_FRAMES_PER_PASS,
// then drops a backlog of more than MAX_BACKLOG_TICKS. Returns how many ran.
int run_due_frames(Pacer* pacer, double now, void (*run_frame)(void* context), void* context);
