#include "host/png_file.h"

#include <png.h>
#include <stdio.h>
#include <string.h>

#include <cerrno>

std::string write_png_rgb(const std::string& path, const uint8_t* rgb, int width, int height) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return path + ": " + strerror(errno);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        fclose(file);
        return path + ": libpng could not start";
    }
    // libpng reports its errors by longjmp back to here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return path + ": libpng failed while writing";
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgb + size_t(y) * size_t(width) * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (fclose(file) != 0) return path + ": " + strerror(errno);
    return "";
}
