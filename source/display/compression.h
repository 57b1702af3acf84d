// Macintosh-row DIBs and the row-block form of stored pictures.
//
// A Mac-row DIB is a DIB handle whose rows are Macintosh rows (MacRowBytes:
// whole 16-pixel groups) and whose image size is MacRowBytes x height; when
// the width is a multiple of 16 it is also an ordinary DIB.
//
// The row-block form is one LZRW1 block per Macintosh row, in memory order,
// each block's whole length (its head included) big-endian in head bytes 2-3.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/dib.h"

// Zero-filled Mac-row DIB of the rectangle's right x bottom size; 0 when out
// of memory.
DIBHandle NewMacRowDIB(const win::RECT* rect, int bpp);
// New ordinary DIB from a Mac-row DIB, and back; 0 when out of memory.
DIBHandle MacRowDIBToDIB(const uint8_t* macRowDib);
DIBHandle DIBToMacRowDIB(const uint8_t* dib);

// The row-block form of the DIB's rows (row fill 0); 0 when out of memory or
// when a row is too long for a block's 16-bit length.
Handle CompressDIBRows(const uint8_t* dib);
// Decode sourceLength bytes of the row-block form into the DIB's rows.
// 0 when every row decoded; -1 for a damaged or short stream (rows not
// reached stay as they were).
int DecompressDIBRows(uint8_t* dib, const uint8_t* source, size_t sourceLength);
