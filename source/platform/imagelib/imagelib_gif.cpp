// GIF writing through giflib: one 8-bit image with its colour table; a
// deeper image is reduced to 256 colours first.
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "imagelib_internal.h"

namespace imagelib {

namespace {

int Append(GifFileType* gif, const GifByteType* bytes, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + n);
    return n;
}

int Write8(const ImageDes& im, std::vector<uint8_t>* out) {
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (!map) return IMG_NOMEM;
    for (int i = 0; i < 256; ++i) {
        win::RGBQUAD q = i < im.colors ? im.palette[i] : win::RGBQUAD{};
        map->Colors[i] = GifColorType{q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    int error = 0;
    out->clear();
    GifFileType* gif = EGifOpen(out, Append, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return IMG_NOMEM;
    }
    int result = IMG_OK;
    if (EGifPutScreenDesc(gif, im.width, im.height, 8, 0, map) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, im.width, im.height, false, nullptr) == GIF_ERROR)
        result = IMG_NOMEM;
    for (int y = 0; result == IMG_OK && y < im.height; ++y) {
        auto* row = const_cast<GifPixelType*>(im.pixels + im.rowBytes * size_t(im.height - 1 - y));
        if (EGifPutLine(gif, row, im.width) == GIF_ERROR) result = IMG_NOMEM;
    }
    if (EGifCloseFile(gif, &error) == GIF_ERROR && result == IMG_OK) result = IMG_NOMEM;
    GifFreeMapObject(map);
    return result;
}

}  // namespace

int GifSave(const ImageDes* image, int, std::vector<uint8_t>* out) {
    if (!ValidImage(image) || !out) return IMG_BADARG;
    if (image->bitsPerPixel == 8) return Write8(*image, out);
    ImageDes reduced;
    if (int r = convertrgbtopal(256, image, &reduced)) return r;
    int r = Write8(reduced, out);
    freeimage(&reduced);
    return r;
}

}  // namespace imagelib
