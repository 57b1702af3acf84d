// Picture operations that go through the drawing layer: DIB handles made
// from device bitmaps and back, stretching and cutting out, the display's
// pixel for a colour, palette mapping, the exact reduction of display
// pictures to 8 bits, and the one-bit masks of objects.
//
// Palettes are selected into device contexts only on displays of 8 bits and
// less; deeper displays need none to read or write pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/dib.h"
#include "platform/win/win_types.h"

// DIB handle of a device bitmap at bpp bits (0 or above 32: the bitmap's
// own planes x bits), colour table as RGB, read on hdc with the palette (the
// main palette when none is given) realised on an 8-bit display. 0 on
// failure or when fewer rows than the bitmap's height could be read.
DIBHandle BitmapToDIBHandleDC(win::HDC hdc, win::HBITMAP bitmap, int bpp, win::HPALETTE palette);
// The same on the player window's device context.
DIBHandle BitmapToDIBHandle(win::HBITMAP bitmap, int bpp, win::HPALETTE palette);
// Packed DIB in a moveable global block (no spare bytes) at the bitmap's own
// depth, read with the main palette; 0 when a step fails.
win::HGLOBAL BitmapToDIB(win::HBITMAP bitmap);
// A global packed DIB turned into a DIB handle (4 spare bytes); 0 when the
// block is not a whole DIB or memory is short. The block is left alone.
DIBHandle GlobalDIBToHandle(win::HGLOBAL block);

// The screen picture read at the display's depth: on Windows NT 4 with a copy
// of the system palette, else with the main palette.
DIBHandle CardImageToDIBOf(win::HBITMAP screenBitmap);

// A display-compatible bitmap made from the DIB and read back at the
// display's depth; 0 on failure or for a DIB that is not whole.
DIBHandle DIBToDeviceDIB(DIBHandle dib);
// The picture stretched (SRCCOPY, colour table as RGB) to width x height
// through a display-compatible bitmap; 0 on failure.
DIBHandle StretchDIBHandle(const uint8_t* dib, int32_t width, int32_t height);

// A new bitmap holding that rectangle of the bitmap, at its origin:
// monochrome for a one-bit source, else compatible with the display. Reports
// its failures in the error box; 0 then.
win::HBITMAP CutOutBitmap(win::HBITMAP bitmap, const win::RECT* rect);

// The display's pixel for a colour, as the display draws it: its 16-bit
// value in *pixel16 at depth 16, else its first 4 bytes in *pixel32.
void ColorToDevicePixel(int depth, uint8_t red, uint8_t green, uint8_t blue, uint16_t* pixel16, uint32_t* pixel32);

// 4- and 8-bit DIBs only: every index replaced by the palette's nearest entry
// to its colour (one lookup per index), then the DIB takes the palette's
// first 16 or 256 colours.
void MapDIBToPalette(uint8_t* dib, win::HPALETTE palette);
// 256 palette entries into the colour table (blue, green, red, 0), as many
// as the table holds.
void SetDIBPaletteColors(uint8_t* dib, win::HPALETTE palette);

// An 8-bit DIB of a 16-, 24- or 32-bit picture at the display's depth with
// the 256 colours of colorTable (blue, green, red, 0 each) by exact match:
// a pixel that is no colour of the table as the display shows it takes the
// index of the pixel before it. 0 on failure.
DIBHandle ConvertTo8BitWith(const uint8_t* colorTable, DIBHandle dib);
// 1 as soon as one index the 4- or 8-bit picture uses has a colour other
// than its nearest palette entry's; 0 when all match.
int DIBNeedsRemapWith(win::HPALETTE palette, const uint8_t* dib);
// The picture drawn into a display-compatible bitmap and read back as an
// 8-bit DIB in colorTable's colours (each pixel the nearest), then mapped to
// the palette. 0 on failure.
DIBHandle DIBTo8BitColorsWith(const uint8_t* colorTable, win::HPALETTE palette, DIBHandle dib);

// Masks.
// A one-bit bitmap as a mask block in a zero-filled moveable global block;
// 0, or -1 with *size and *global 0.
int PackMask(win::HBITMAP bitmap, uint16_t x, uint16_t y, uint32_t* size, win::HGLOBAL* global);
// The blockSize bytes of a mask block as a one-bit bitmap with its x and y.
// 0 with the bitmap (an empty mask gives an empty bitmap); -1 with *bitmap 0
// for a block that does not hold its rows or when no bitmap can be made.
int UnpackMask(const uint8_t* block, size_t blockSize, win::HBITMAP* bitmap, uint16_t* x, uint16_t* y);
// 1 when (x, y) lies in the mask and its pixel is set.
int PtInMask(win::HWND window, win::HBITMAP mask, int32_t x, int32_t y);
// One-bit bitmap marking a band of width pixels along every horizontal and
// vertical edge of the bitmap's non-zero pixels; 0 on failure.
win::HBITMAP CreateOutlineMask(win::HBITMAP bitmap, int width);
// Flood fill of the 4-connected pixels equal to the one at (x, y) (y counted
// from 1 at the top): *mask the reached pixels cut to their bounding
// rectangle *rect (0-based, right and bottom exclusive). 1, or 0 when the
// working memory cannot be had or (x, y) lies outside the bitmap.
int CreateFillMask(win::HBITMAP bitmap, int32_t x, int32_t y, win::HBITMAP* mask, win::RECT* rect);

// Card pictures, given the record of the card that holds the picture (the
// card itself or its group's background card) and its size.
//
// The holder's Macintosh colour table into the DIB's colour table: the first
// byte of each stored blue, green and red, as many entries as both hold.
void SetDIBCardColorsFrom(const uint8_t* holder, uint32_t holderSize, uint8_t* dib);
// The holder's picture at the card rectangle's size and depth, as
// UnpackCardPictureRecord, with the card's colours when cardColours is set
// (an empty colour table when the card stores none). 0 with *dib (0 when
// there is no picture); -1 with *dib 0 for a damaged picture.
int UnpackCardPictureFrom(const uint8_t* holder, uint32_t holderSize, DIBHandle* dib, int depth, int flip,
                          int cardColours);
// Device bitmap of a graphic object's stored picture (record of recordSize
// bytes), in the holder's colours, made with palette selected on an 8-bit
// display; 0 on failure or for a picture the record does not hold whole.
win::HBITMAP GraphicToBitmapFrom(const uint8_t* record, size_t recordSize, const uint8_t* holder, uint32_t holderSize,
                                 win::HPALETTE palette);
// An 8-bit DIB of a 4-bit one, every byte split into two pixels (high nibble
// first), with the palette's colours; 0 on failure.
DIBHandle ExpandDIB4To8(const uint8_t* dib, win::HPALETTE palette);
// The picture stretched to width x height on the player window's display
// with the palette realised, read back at the display's depth; 0 on failure.
DIBHandle RenderDIBScaled(const uint8_t* dib, int32_t width, int32_t height, win::HPALETTE palette);
