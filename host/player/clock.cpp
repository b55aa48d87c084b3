// The player's clock for its pacer: SDL's performance counter, which never
// goes back.
#include <SDL.h>

#include "host/player/pacer.h"

double pacer_clock_seconds() {
    return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}
