// GIF writing through giflib, loaded at the first GIF written: one 8-bit
// image with its colour table; a deeper image is reduced to 256 colours
// first.
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "imagelib_internal.h"

namespace imagelib {

namespace {

// The calls, each slot named as its function.
struct GifCalls {
    // decltype takes the signatures from gif_lib.h without calling the functions, so the slots
    // follow the header and the program needs no link to giflib.
    decltype(&::GifMakeMapObject) GifMakeMapObject;
    decltype(&::GifFreeMapObject) GifFreeMapObject;
    decltype(&::EGifOpen) EGifOpen;
    decltype(&::EGifPutScreenDesc) EGifPutScreenDesc;
    decltype(&::EGifPutImageDesc) EGifPutImageDesc;
    decltype(&::EGifPutLine) EGifPutLine;
    decltype(&::EGifCloseFile) EGifCloseFile;
};

CodecCalls<GifCalls> gGif;

// Null when the library or one of these entries cannot be had, which GifSave answers with
// IMG_NOLIBRARY.
const GifCalls* Gif() {
    return gGif.Get([](GifCalls& c, std::string* why) {
        return OpenCodecLibrary("libgif.so.7", why, [&](win::CallBinder& find) {
            find(c.GifMakeMapObject, "GifMakeMapObject");
            find(c.GifFreeMapObject, "GifFreeMapObject");
            find(c.EGifOpen, "EGifOpen");
            find(c.EGifPutScreenDesc, "EGifPutScreenDesc");
            find(c.EGifPutImageDesc, "EGifPutImageDesc");
            find(c.EGifPutLine, "EGifPutLine");
            find(c.EGifCloseFile, "EGifCloseFile");
        });
    });
}

// The write callback of giflib: UserData is the vector given to EGifOpen, and returning n reports
// that all the bytes were taken.
int Append(GifFileType* gif, const GifByteType* bytes, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + n);
    return n;
}

int Write8(const GifCalls& g, const ImageDes& im, std::vector<uint8_t>* out) {
    // Always the full 256 entries, since an 8-bit pixel can hold any of those values; entries past
    // the image's own colours are black.
    ColorMapObject* map = g.GifMakeMapObject(256, nullptr);
    if (!map) return IMG_NOMEM;
    for (int i = 0; i < 256; ++i) {
        win::RGBQUAD q = i < im.colors ? im.palette[i] : win::RGBQUAD{};
        map->Colors[i] = GifColorType{q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    int error = 0;
    out->clear();
    GifFileType* gif = g.EGifOpen(out, Append, &error);
    if (!gif) {
        g.GifFreeMapObject(map);
        return IMG_NOMEM;
    }
    int result = IMG_OK;
    // The colour table goes with the screen; the null table of the image description makes the
    // picture use that one.
    if (g.EGifPutScreenDesc(gif, im.width, im.height, 8, 0, map) == GIF_ERROR ||
        g.EGifPutImageDesc(gif, 0, 0, im.width, im.height, false, nullptr) == GIF_ERROR)
        result = IMG_NOMEM;
    for (int y = 0; result == IMG_OK && y < im.height; ++y) {
        auto* row = const_cast<GifPixelType*>(im.pixels + im.rowBytes * size_t(im.height - 1 - y));
        if (g.EGifPutLine(gif, row, im.width) == GIF_ERROR) result = IMG_NOMEM;
    }
    // Closing writes the end of the file and releases gif, so it runs after a failure too, but
    // does not replace an earlier error. The map is freed separately, because giflib works with
    // its own copy.
    if (g.EGifCloseFile(gif, &error) == GIF_ERROR && result == IMG_OK) result = IMG_NOMEM;
    g.GifFreeMapObject(map);
    return result;
}

}  // namespace

int GifSave(const ImageDes* image, int, std::vector<uint8_t>* out) {
    if (!ValidImage(image) || !out) return IMG_BADARG;
    const GifCalls* g = Gif();
    if (!g) return IMG_NOLIBRARY;
    if (image->bitsPerPixel == 8) return Write8(*g, *image, out);
    ImageDes reduced;
    if (int r = convertrgbtopal(256, image, &reduced)) return r;
    int r = Write8(*g, reduced, out);
    freeimage(&reduced);
    return r;
}

}  // namespace imagelib
