/*
 * Counter divided by frequency gives seconds; only differences between readings matter.
 */
#include "host/player/clock.h"

#include <SDL.h>

double player_clock_seconds() {
    return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}
