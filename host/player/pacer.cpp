/*
 * Compares the ticks the clock has reached since origin with those already run, so rounding does
 * not build up from frame to frame.
 */
#include "host/player/pacer.h"

namespace {

// The 8254's input clock divided by the reload value the programme uses.
constexpr double TICK_HZ = 1193182.0 / 19886.0;

// Whole ticks only: 0.1 s after origin is about 6.0001 ticks, so 6.
int64_t ticks_reached(const Pacer* pacer, double now) {
    return int64_t(__builtin_floor((now - pacer->origin) * TICK_HZ));
}

}  // namespace

void start_pacer(Pacer* pacer, double now) {
    pacer->origin = now;
    pacer->ticks_run = 0;
}

int64_t ticks_due(const Pacer* pacer, double now) { return ticks_reached(pacer, now) - pacer->ticks_run; }

int ms_until_next_tick(const Pacer* pacer, double now) {
    double next = double(pacer->ticks_run + 1) / TICK_HZ;
    double wait = next - (now - pacer->origin);
    // Rounded up, 16.67 ms to 17, so the wait does not end just before the tick.
    return wait <= 0.0 ? 0 : int(__builtin_ceil(wait * 1000.0));
}

void drop_backlog(Pacer* pacer, double now) { pacer->ticks_run = ticks_reached(pacer, now); }

int run_due_frames(Pacer* pacer, double now, void (*run_frame)(void* context), void* context) {
    int frames = 0;
    while (frames < MAX_FRAMES_PER_PASS && ticks_due(pacer, now) > 0) {
        run_frame(context);
        ++pacer->ticks_run;
        ++frames;
    }
    // With 40 due, 6 run and the 34 left are dropped; with 36 due, the 30 left are kept.
    if (ticks_due(pacer, now) > MAX_BACKLOG_TICKS) drop_backlog(pacer, now);
    return frames;
}
