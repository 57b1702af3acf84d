// Picture operations on a card: its picture, colours and palette are those
// of the card that holds its picture (itself, or its group's background
// card).
#pragma once

#include <cstdint>

#include "display/dib.h"
#include "host/handles.h"
#include "platform/win/win_types.h"

// The card's picture at the card rectangle's size and depth in *dib (0 when
// the card shows none); bottom-up with flip, in the card's colours with
// cardColours. 0, or -1 for a damaged picture (the caller alerts).
int UnpackCardPicture(Handle card, DIBHandle* dib, int depth, int flip, int cardColours);
// The card's colour table into the DIB's colour table.
void SetDIBCardColors(Handle card, uint8_t* dib);
// MapDIBToPalette with the card's palette; nothing when it has none.
void MapDIBToCardPalette(Handle card, uint8_t* dib);
// Device bitmap of the stored picture of a graphic object record that lies
// in the card's record, in the card's colours; 0 on failure.
win::HBITMAP GraphicToBitmap(const uint8_t* record, Handle card);
// Exact 8-bit reduction of a display picture in the card's colours.
DIBHandle ConvertTo8Bit(Handle card, DIBHandle dib);
// Whether a 4- or 8-bit picture uses colours the card's palette lacks.
int DIBNeedsRemap(Handle card, const uint8_t* dib);
// The picture as an 8-bit DIB of the nearest card colours, on the card palette.
DIBHandle DIBTo8BitCardColors(Handle card, DIBHandle dib);
