// Inner workings shared by the image library's files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imagelib.h"
#include "platform/win/system/library.h"

namespace imagelib {

struct ImageBuffer {
    win::BITMAPINFOHEADER header;
    win::RGBQUAD palette[256];
    std::unique_ptr<uint8_t[]> pixels;
};

// allocimage without clearing the pixels: for readers that write every byte.
int AllocImageUncleared(ImageDes* image, int width, int height, int bitsPerPixel);

// One picture format: any of its codecs may be missing.
struct Format {
    const char* name;
    int (*info)(const uint8_t* bytes, size_t size, ImageInfo* info);
    int (*load)(const uint8_t* bytes, size_t size, ImageDes* image);
    int (*save)(const ImageDes* image, int option, std::vector<uint8_t>* out);
};
const Format* FindFormat(const char* name);

bool ValidImage(const ImageDes* image);
// Colours of memory row y (0 is the bottom row) as R, G, B triples.
void ReadRowRGB(const ImageDes& image, int y, uint8_t* rgb);
bool SizeAllowed(int64_t width, int64_t height);

// The codecs' libraries are loaded at the first picture that needs them, so
// that a stack without such pictures never loads them. Opens one by its
// versioned name and binds its calls through bind; false, with why naming
// the library and what is missing, when it cannot be loaded or lacks one.
bool OpenCodecLibrary(const char* soname, std::string* why, const std::function<void(win::CallBinder&)>& bind);
// Changes whenever a test hides a library, so every codec tries again.
uint32_t CodecLibraryGeneration();
// A codec found its library missing: why, for MissingCodecLibrary.
void NoteMissingLibrary(const std::string& why);

// One codec's calls, loaded by load(calls, why) at the first Get; null,
// the reason noted, while they cannot be had.
template <class Calls>
struct CodecCalls {
    bool tried = false, ok = false;
    uint32_t generation = 0;
    std::string why;
    Calls calls{};
    template <class Load>
    const Calls* Get(Load load) {
        if (generation != CodecLibraryGeneration()) tried = false;
        if (!tried) {
            tried = true;
            generation = CodecLibraryGeneration();
            why.clear();
            Calls loaded{};
            ok = load(loaded, &why);
            // A table half bound is never handed out.
            if (ok) calls = loaded;
        }
        if (!ok) NoteMissingLibrary(why);
        return ok ? &calls : nullptr;
    }
};

int JpegInfo(const uint8_t* bytes, size_t size, ImageInfo* info);
int JpegLoad(const uint8_t* bytes, size_t size, ImageDes* image);
int JpegSave(const ImageDes* image, int quality, std::vector<uint8_t>* out);
int PngSave(const ImageDes* image, int option, std::vector<uint8_t>* out);
int TiffInfo(const uint8_t* bytes, size_t size, ImageInfo* info);
int TiffLoad(const uint8_t* bytes, size_t size, ImageDes* image);
int GifSave(const ImageDes* image, int option, std::vector<uint8_t>* out);
int BmpInfo(const uint8_t* bytes, size_t size, ImageInfo* info);
int BmpLoad(const uint8_t* bytes, size_t size, ImageDes* image);
// Through SDL2_image alone, never the direct read below.
int BmpLoadCodec(const uint8_t* bytes, size_t size, ImageDes* image);
int TgaLoadCodec(const uint8_t* bytes, size_t size, ImageDes* image);
// Uncompressed 24-bit BMP and TGA files, whose rows are the image's rows as
// stored, read without the codec library: false when the file is of another
// kind (or lacks pixels), which the codec then reads; else the image or
// info is made and *result set.
bool BmpDirect(const uint8_t* bytes, size_t size, ImageDes* image, ImageInfo* info, int* result);
bool TgaDirect(const uint8_t* bytes, size_t size, ImageDes* image, ImageInfo* info, int* result);
int BmpSave(const ImageDes* image, int option, std::vector<uint8_t>* out);
int PcxInfo(const uint8_t* bytes, size_t size, ImageInfo* info);
int PcxLoad(const uint8_t* bytes, size_t size, ImageDes* image);
int PcxSave(const ImageDes* image, int option, std::vector<uint8_t>* out);
int TgaInfo(const uint8_t* bytes, size_t size, ImageInfo* info);
int TgaLoad(const uint8_t* bytes, size_t size, ImageDes* image);
int TgaSave(const ImageDes* image, int option, std::vector<uint8_t>* out);
int BifLoad(const uint8_t* bytes, size_t size, ImageDes* image);
int BifSave(const ImageDes* image, int option, std::vector<uint8_t>* out);

}  // namespace imagelib
