#include "host/png_file.h"

#include <png.h>
#include <string.h>

#include <cerrno>

#include "host/output_file.h"

namespace {
// libpng's own handlers print to stderr; these keep the reason for the one
// line the tool prints. A failed write leaves its errno behind.
void keep_png_error(png_structp png, png_const_charp message) {
    std::string* reason = static_cast<std::string*>(png_get_error_ptr(png));
    *reason = errno != 0 ? strerror(errno) : message;
    png_longjmp(png, 1);
}
void ignore_png_warning(png_structp, png_const_charp) {}
}  // namespace

std::string write_png_rgb(const std::string& path, const uint8_t* rgb, int width, int height) {
    OutputFile out;
    std::string error = open_output(path, &out);
    if (!error.empty()) return error;

    std::string reason;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, keep_png_error, ignore_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        abandon_output(&out);
        return path + ": libpng could not start";
    }
    // libpng reports its errors (a failed write among them) by longjmp
    // back to here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        abandon_output(&out);
        return path + ": " + reason;
    }
    errno = 0;
    png_init_io(png, out.file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgb + size_t(y) * size_t(width) * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return commit_output(&out);
}
