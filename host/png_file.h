// Writes 8-bit RGB pictures as PNG files.
#pragma once
#include <stdint.h>

#include <string>

// rgb holds width * height pixels of red, green, blue, row by row. Returns
// an empty string on success, otherwise what went wrong.
std::string write_png_rgb(const std::string& path, const uint8_t* rgb, int width, int height);
