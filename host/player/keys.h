// The desktop keys the programme listens to, by their position on the
// keyboard (SDL scan codes), as the PC's keyboard reports them.
#pragma once

#include "host/sim/keyboard.h"

// False for a key the programme does not watch.
bool programme_key(int sdl_scancode, sim::Key* key);
