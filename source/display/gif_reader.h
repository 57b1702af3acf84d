// GIF files read by our own decoder: the block walk, the images and the
// LZW codes, every length checked against the file.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/win_types.h"

// The first image of the GIF at the host path as a global packed 8-bit DIB
// (bottom-up, 256 colours); nonzero on success.
int ReadGifFile(const char* hostPath, win::HGLOBAL* globalDIB);
// Every image of the file, in order; 1 on success.
int ParseGifBytes(const std::vector<uint8_t>& bytes, std::vector<win::HGLOBAL>* images, int* count,
                  int* transparentIndex);
int ParseGifFile(const char* hostPath, std::vector<win::HGLOBAL>* images, int* count, int* transparentIndex);
// Decodes LZW data read from the bytes at *at into rows of rowBytes
// (height rows, width pixels each): 0, -1 for a bad code size, -50 for
// damaged data.
int GifLZWDecode(const uint8_t* bytes, size_t size, size_t* at, std::vector<uint8_t>* rows, int minimumCodeSize,
                 int height, int width, int interlaced);
// Whether the file is a GIF89 of more than one image.
int IsAnimatedGif(const char* windowsPath);
int CountGifImages(const char* hostPath);
