// PNG writing through libpng's simplified interface.
#include <png.h>

#include <cstring>

#include "imagelib_internal.h"

namespace imagelib {

// Copies the picture into one packed RGB buffer, top row first, and has libpng write it to memory
// in two passes; the unnamed option has no effect.
int PngSave(const ImageDes* image, int, std::vector<uint8_t>* out) {
    if (!ValidImage(image) || !out) return IMG_BADARG;
    int w = image->width, h = image->height;
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) ReadRowRGB(*image, h - 1 - y, &rgb[size_t(y) * w * 3]);
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(w);
    png.height = png_uint_32(h);
    png.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only stores the needed size; the second call then writes, and size
    // becomes the bytes used.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), 0, nullptr)) return IMG_NOMEM;
    out->resize(size);
    int ok = png_image_write_to_memory(&png, out->data(), &size, 0, rgb.data(), 0, nullptr);
    png_image_free(&png);
    if (!ok) return IMG_NOMEM;
    out->resize(size);
    return IMG_OK;
}

}  // namespace imagelib
