// The desktop window that shows the simulated display, scaled up by whole
// pixels with no smoothing.
#pragma once
#include <stdint.h>

#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

struct PlayerWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // the 320x200 picture, RGB
};

// Connects to the display; false with SDL's reason when there is none.
bool start_video(std::string* error);
bool open_window(PlayerWindow* w, int scale, std::string* error);
// rgb: 320 * 200 pixels of red, green, blue, row by row.
void show_picture(PlayerWindow* w, const uint8_t* rgb);
void set_window_title(PlayerWindow* w, const char* title);
void close_window(PlayerWindow* w);
