// Picture operations on a card: its picture, colours and palette (those of
// the card that holds its picture, itself or its group's background card),
// the screen picture, and the open-time conversions of card pictures to
// 8 bits.
#pragma once

#include <cstdint>

#include "display/dib.h"
#include "host/handles.h"
#include "platform/win/win_types.h"

// The card's picture at the card rectangle's size and depth in *dib (0 when
// the card shows none); bottom-up with flip, in the card's colours with
// cardColours. 0, or -1 for a damaged picture (the caller alerts).
int UnpackCardPicture(Handle card, DIBHandle* dib, int depth, int flip, int cardColours);
// The holder's colour table into the DIB's colour table.
void SetDIBCardColors(Handle card, uint8_t* dib);
// MapDIBToPalette with the card's palette.
void MapDIBToCardPalette(Handle card, uint8_t* dib);
win::HBITMAP GraphicToBitmap(const uint8_t* record, Handle card);
// The screen bitmap at the display's depth.
DIBHandle CardImageToDIB();
// CreateFillMask on the screen bitmap.
int CreateScreenFillMask(int32_t x, int32_t y, win::HBITMAP* mask, win::RECT* rect);
// Exact 8-bit reduction of a display picture in the card's colours.
DIBHandle ConvertTo8Bit(Handle card, DIBHandle dib);
int DIBNeedsRemap(Handle card, const uint8_t* dib);
DIBHandle DIBTo8BitCardColors(Handle card, DIBHandle dib);
// Open-time conversions: 16 when the picture was not converted.
int ConvertCardPicture4To8(Handle card, int depth, int targetDepth, int32_t width, int32_t height);
int ConvertCardPictureTo8(Handle card, int depth);
DIBHandle RenderCardPictureScaled(win::HWND window, Handle card, int depth);
