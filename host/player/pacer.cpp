#include "host/player/pacer.h"

#include <math.h>

#include <SDL.h>

namespace {

// The 8254's input clock divided by the reload value the programme uses.
constexpr double TICK_HZ = 1193182.0 / 19886.0;

double seconds_since(uint64_t origin) {
    return double(SDL_GetPerformanceCounter() - origin) / double(SDL_GetPerformanceFrequency());
}

int64_t ticks_reached(const Pacer* pacer) {
    return int64_t(floor(seconds_since(pacer->origin) * TICK_HZ));
}

}  // namespace

void start_pacer(Pacer* pacer) {
    pacer->origin = SDL_GetPerformanceCounter();
    pacer->ticks_run = 0;
}

int64_t ticks_due(const Pacer* pacer) { return ticks_reached(pacer) - pacer->ticks_run; }

int ms_until_next_tick(const Pacer* pacer) {
    double next = double(pacer->ticks_run + 1) / TICK_HZ;
    double wait = next - seconds_since(pacer->origin);
    return wait <= 0.0 ? 0 : int(ceil(wait * 1000.0));
}

void drop_backlog(Pacer* pacer) { pacer->ticks_run = ticks_reached(pacer); }
