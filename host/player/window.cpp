/*
 * Puts RGB pictures on the desktop through SDL. start_video comes first and brings up SDL's video
 * part; open_window then fills a PlayerWindow with the window, renderer and texture that
 * show_picture uses for each frame. close_window releases them and shuts SDL down as a whole, and
 * a failed open_window goes through it too.
 */
#include "host/player/window.h"

#include <SDL.h>

#include "host/sim/harness.h"

namespace {

// With no display SDL falls back to drivers that draw nowhere; a player
// without a picture is only wanted when asked for by SDL_VIDEODRIVER.
bool draws_nowhere(const char* driver) {
    return SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
}

}  // namespace

bool start_video(std::string* error) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // With SDL_VIDEODRIVER unset, landing on "dummy" is refused; with it set to "dummy", the same
    // driver is accepted.
    if (draws_nowhere(driver) && (asked == nullptr || SDL_strcmp(asked, driver) != 0)) {
        *error = std::string("no display found, only SDL's \"") + driver + "\" driver";
        SDL_Quit();
        return false;
    }
    return true;
}

bool open_window(PlayerWindow* w, int scale, std::string* error) {
    // Nearest neighbour: every display pixel becomes a sharp scale x scale block.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    w->window = SDL_CreateWindow("demo player", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 sim::DISPLAY_WIDTH * scale, sim::DISPLAY_HEIGHT * scale, 0);
    // Each step runs only if the one before gave a handle, so a null texture below stands for a
    // failure at any of the three.
    if (w->window != nullptr) w->renderer = SDL_CreateRenderer(w->window, -1, 0);
    if (w->renderer != nullptr) {
        w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB24,
                                       SDL_TEXTUREACCESS_STREAMING, sim::DISPLAY_WIDTH,
                                       sim::DISPLAY_HEIGHT);
    }
    if (w->texture == nullptr) {
        *error = SDL_GetError();
        close_window(w);
        return false;
    }
    return true;
}

void show_picture(PlayerWindow* w, const uint8_t* rgb) {
    // The last argument is the length of a row in bytes: 320 pixels of 3 bytes make 960.
    SDL_UpdateTexture(w->texture, nullptr, rgb, sim::DISPLAY_WIDTH * 3);
    SDL_RenderClear(w->renderer);
    SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
    SDL_RenderPresent(w->renderer);
}

void set_window_title(PlayerWindow* w, const char* title) { SDL_SetWindowTitle(w->window, title); }

void close_window(PlayerWindow* w) {
    // The texture belongs to the renderer and the renderer to the window, so they go in reverse
    // order of creation.
    if (w->texture != nullptr) SDL_DestroyTexture(w->texture);
    if (w->renderer != nullptr) SDL_DestroyRenderer(w->renderer);
    if (w->window != nullptr) SDL_DestroyWindow(w->window);
    *w = PlayerWindow{};
    SDL_Quit();
}
