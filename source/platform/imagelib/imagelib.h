// The image library: image descriptors over device-independent pixels,
// picture file codecs behind one table of formats, colour reduction and
// palette matching. Every call answers 0 on success and a negative code on
// failure. Paths are host paths (callers map the system's paths first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/drawing/gdi.h"
#include "platform/win/win_types.h"

namespace imagelib {

constexpr int IMG_OK = 0;
constexpr int IMG_NOMEM = -2;
constexpr int IMG_NOFILE = -3;       // cannot be opened or written
constexpr int IMG_BADFILE = -4;      // not of the format, or corrupt
constexpr int IMG_UNSUPPORTED = -5;  // a format or variant without a codec
constexpr int IMG_BADARG = -6;
constexpr int IMG_NOLIBRARY = -7;  // the format's codec library cannot be loaded

// Largest image the library makes (pixels per side and in all).
constexpr int kMaxSide = 32768;
constexpr uint64_t kMaxPixels = uint64_t(1) << 27;

struct ImageInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 8 for palette and grey images, 24 for colour
    int colors = 0;        // colour table entries, 0 above 8 bits
};

struct ImageBuffer;

// An image: rows of a device-independent bitmap, bottom-up, each
// DIBRowBytes long; a colour table at 8 bits and less. Zero-filled by the
// caller. An image that owns its buffer has a header; one set up over a
// caller's DIB has none and frees nothing.
struct ImageDes {
    uint8_t* pixels = nullptr;
    win::RGBQUAD* palette = nullptr;
    int colors = 0;
    win::BITMAPINFOHEADER* header = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    size_t rowBytes = 0;
    ImageBuffer* buffer = nullptr;
};

int allocimage(ImageDes* image, int width, int height, int bitsPerPixel);
int freeimage(ImageDes* image);
// The destination describes the source's image (sharing its buffer).
int copyimgdes(const ImageDes* source, ImageDes* dest);
// Describes a packed DIB of size bytes in place, without copying.
int setupimgdes(const uint8_t* dib, size_t size, ImageDes* image);
// A new image holding a copy of a packed DIB.
int dibtoimage(const uint8_t* dib, size_t size, ImageDes* image);
// A packed DIB in a new global block.
int imagetodib(const ImageDes* image, win::HGLOBAL* out);

// Colour reduction of a 16-, 24- or 32-bit image to at most colors entries
// into an 8-bit image of the same size.
int convertrgbtopal(int colors, const ImageDes* source, ImageDes* dest8);
int victowinpal(const ImageDes* image, win::HPALETTE* out);
int wintovicpal(win::HPALETTE palette, ImageDes* image);
// Maps the source's pixels into the 8-bit destination's palette. Mode 1
// diffuses the error (for pictures of more than 8 bits); modes 0, 2 and 3
// take the nearest colour.
int matchcolorimageex(const ImageDes* source, ImageDes* dest, int mode);
int matchcolorimage(const ImageDes* source, ImageDes* dest);

// Picture files by format.
int bmpinfo(const char* path, ImageInfo* info);
int tiffinfo(const char* path, ImageInfo* info);
int jpeginfo(const char* path, ImageInfo* info);
int pcxinfo(const char* path, ImageInfo* info);
int tgainfo(const char* path, ImageInfo* info);
int loadbmp(const char* path, ImageDes* image);
int loadtif(const char* path, ImageDes* image);
int loadjpg(const char* path, ImageDes* image);
int loadpcx(const char* path, ImageDes* image);
int loadbif(const char* path, ImageDes* image);
int loadtga(const char* path, ImageDes* image);
// BMP and TGA through SDL2_image alone, never the direct read of their
// uncompressed 24-bit kind: the reference that read is checked against.
int loadbmpcodec(const char* path, ImageDes* image);
int loadtgacodec(const char* path, ImageDes* image);
int savebmp(const char* path, const ImageDes* image, int compression);
int savejpg(const char* path, const ImageDes* image, int quality);
int savetga(const char* path, const ImageDes* image, int compression);
int savegif(const char* path, const ImageDes* image);
int savepcx(const char* path, const ImageDes* image);
int savebif(const char* path, const ImageDes* image);
int savepng(const char* path, const ImageDes* image);

int jpeginfofrombuffer(const uint8_t* bytes, size_t size, ImageInfo* info);
int loadjpgfrombuffer(const uint8_t* bytes, size_t size, ImageDes* image);
// The JPEG bytes in a new global block (GlobalSize gives their count).
int savejpgtobuffer(win::HGLOBAL* out, const ImageDes* image, int quality);

// What the last IMG_NOLIBRARY lacked: the library and the loader's reason.
std::string MissingCodecLibrary();

namespace testing {
// Until cleared (null), the codec library of that versioned name is looked
// for under another name and so found missing.
void HideCodecLibrary(const char* soname);
}  // namespace testing

}  // namespace imagelib
