/*
 * Translates SDL scan codes into the simulated keyboard's keys by searching a small fixed table,
 * and leaves the output key untouched when nothing matches.
 */
#include "host/player/keys.h"

#include <SDL.h>

namespace {

struct KeyPair {
    SDL_Scancode desktop;
    sim::Key programme;
};

// A key added here no longer reaches the player's own shortcuts, since on_key tries this table
// first.
constexpr KeyPair KEY_PAIRS[] = {
    {SDL_SCANCODE_W, sim::Key::W},       {SDL_SCANCODE_A, sim::Key::A},
    {SDL_SCANCODE_S, sim::Key::S},       {SDL_SCANCODE_D, sim::Key::D},
    {SDL_SCANCODE_UP, sim::Key::UP},     {SDL_SCANCODE_DOWN, sim::Key::DOWN},
    {SDL_SCANCODE_LEFT, sim::Key::LEFT}, {SDL_SCANCODE_RIGHT, sim::Key::RIGHT},
};

}  // namespace

bool programme_key(int sdl_scancode, sim::Key* key) {
    for (const KeyPair& pair : KEY_PAIRS) {
        if (pair.desktop == sdl_scancode) {
            *key = pair.programme;
            return true;
        }
    }
    return false;
}
