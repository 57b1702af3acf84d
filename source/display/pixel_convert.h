// Conversions between the Macintosh pixel orders of stored pictures and the
// Windows orders of the display:
//   Windows 16: little-endian 5-5-5 (red bits 10-14, green 5-9, blue 0-4)
//   Macintosh 16: big-endian 5-5-5 (0RRRRRGG GGGBBBBB)
//   Windows 24: blue, green, red      Windows 32: blue, green, red, 0
//   Macintosh 32: 0, red, green, blue
// Each converter makes a new DIB handle of the same size (0 when out of
// memory or when the source is not of the converter's depth); rows advance
// by each format's DIB row length and keep their order.
#pragma once

#include <cstdint>

#include "display/dib.h"

// Set while a stack is saved or converted: 1 = Convert32To32 produces the
// Macintosh order.
extern uint32_t MacPixelOrder;

// A 5-bit channel widened to 8 bits: 0 -> 0, n -> 8n + 7.
uint8_t Expand5To8(unsigned n);

DIBHandle Convert16To24(const uint8_t* dib);      // Macintosh 16 -> Windows 24
DIBHandle Convert24To16(const uint8_t* dib);      // Windows 24 -> Macintosh 16
DIBHandle Convert32To16(const uint8_t* dib);      // Windows 32 -> Macintosh 16
DIBHandle Convert24To32(const uint8_t* dib);      // Windows 24 -> Macintosh 32
DIBHandle Convert32To24Swap(const uint8_t* dib);  // Macintosh 32 -> Windows 24
DIBHandle Convert32To24(const uint8_t* dib);      // Windows 32 -> Windows 24
// Windows 32 -> Macintosh 32 when MacPixelOrder is 1, else the way back.
DIBHandle Convert32To32(const uint8_t* dib);
// In place: the two bytes of every 16-bit unit of every row swapped.
void SwapDIB16(uint8_t* dib);
