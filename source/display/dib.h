// Device-independent bitmaps held in handles (DIBHandle): a 40-byte
// little-endian BITMAPINFOHEADER, the colour table, the pixel rows, then 4
// spare bytes. Rows are ((bpp x width + 31) / 32) x 4 bytes; bottom-up for
// anything handed to the display, top-down for the stored picture forms.
//
// The functions taking a DIB pointer work on a locked DIB that this system
// made (NewDIB and the converters); a DIB that arrives from outside is checked
// with DIBIsWhole first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

using DIBHandle = Handle;

// Header fields (little-endian, read and written one by one).
int32_t DIBWidth(const uint8_t* dib);
int32_t DIBHeight(const uint8_t* dib);
int DIBBitCount(const uint8_t* dib);
uint32_t DIBClrUsed(const uint8_t* dib);
uint32_t DIBSizeImage(const uint8_t* dib);
void WriteDIBHeader(uint8_t* dib, int32_t width, int32_t height, int bpp, uint32_t sizeImage);

// Row lengths. 0 for sizes that no picture of the system can have.
int32_t DIBRowBytes(int bpp, int32_t width);
int32_t MacRowBytes(int bpp, int32_t width);
// DIBRowBytes x height.
uint32_t DIBImageSize(const uint8_t* dib);

// Colour-table entry counts: DIBNumColors also reads 12-byte core headers.
uint32_t DIBNumColors(const uint8_t* header);
uint32_t InfoHeaderNumColors(const uint8_t* header);
uint32_t InfoHeaderColorBytes(const uint8_t* header);
// Bytes of the colour table in front of the pixels.
uint32_t DIBColorTableBytes(const uint8_t* dib);
uint8_t* DIBBits(uint8_t* dib);
const uint8_t* DIBBits(const uint8_t* dib);
uint32_t LogPaletteSize(uint32_t n);

// Whether size bytes hold a whole packed DIB of this system's forms: a 40-byte
// header, depth 1, 2, 4, 8, 16, 24 or 32, no compression, positive sizes,
// colour table and rows inside the block.
bool DIBIsWhole(const uint8_t* dib, size_t size);

// Zero-filled DIB of the rectangle's right x bottom size with an empty colour
// table (4 x 2^bpp bytes at 8 bits and less); 0 when out of memory or when the
// size is not one of a picture.
DIBHandle NewDIB(const win::RECT* rect, int bpp);
// The same layout with rowBytes-long rows and image size rowBytes x height.
DIBHandle NewDIBWithRows(int32_t width, int32_t height, int bpp, int32_t rowBytes);

// A nearest-pixel copy at width x height, any depth: each pixel takes the
// source pixel its position scales back to; the colour table is kept.
// 0 when out of memory.
DIBHandle StretchDIBPixels(const uint8_t* dib, int32_t width, int32_t height);
// Colour table entry i := the 32-bit value i (an index table), 8 bits and less.
void SetDIBIndexColors(uint8_t* dib);

// Reverse the row order.
void FlipDIB(uint8_t* dib);
// The same with every byte of both rows passed through map (256 entries).
void FlipDIBAndRemapWith(uint8_t* dib, const uint8_t* map);
// FlipDIBAndRemapWith the player's second colour map (gIdentityColorMap2,
// filled when the player window is attached).
void FlipDIBAndRemap(uint8_t* dib);

// 8-bit DIBs whose pixels are shown through palette animation: move pixels
// off the twenty static entries (0-9, 246-255) to the nearest other entry.
void AvoidStaticColors(uint8_t* dib);

// Error-diffusion dither of an 8-bit DIB to a 256-entry colour table
// (blue, green, red, 0 per entry); the DIB takes that table as its own.
void DitherToPalette(uint8_t* dib, const uint8_t* colorTable);
