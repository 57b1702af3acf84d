// Inner workings shared by the image library's files.
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib.h"

namespace imagelib {

struct ImageBuffer {
    win::BITMAPINFOHEADER header;
    win::RGBQUAD palette[256];
    std::vector<uint8_t> pixels;
};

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
// A codec found its library missing: why, for MissingCodecLibrary.
void NoteMissingLibrary(const std::string& why);

int JpegInfo(const uint8_t* bytes, size_t size, ImageInfo* info);
int JpegLoad(const uint8_t* bytes, size_t size, ImageDes* image);
int JpegSave(const ImageDes* image, int quality, std::vector<uint8_t>* out);
int PngSave(const ImageDes* image, int option, std::vector<uint8_t>* out);
int TiffInfo(const uint8_t* bytes, size_t size, ImageInfo* info);
int TiffLoad(const uint8_t* bytes, size_t size, ImageDes* image);
int GifSave(const ImageDes* image, int option, std::vector<uint8_t>* out);
int BmpInfo(const uint8_t* bytes, size_t size, ImageInfo* info);
int BmpLoad(const uint8_t* bytes, size_t size, ImageDes* image);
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
