// Card picture conversion: every card's background picture from the depth
// it was stored at to another (the screen's when a stack opens), with its
// colour table kept beside it, and the remapping of a card's object colours
// to another palette.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

namespace imagelib {
struct ImageDes;
}

// Bit 0x01: the version was raised to 5; bit 0x02: pictures lost colours.
extern uint32_t gStackConverted;

int AdaptStackDepth(int* converted);
// Whether a stack of the depth is converted for the screen; whether a card's
// object pictures are when its pictures go from one depth to another; and
// so whether opening a stack of the depth converts them.
bool AdaptsStackDepth(int stackDepth, int screen);
bool ConvertsObjectPictures(int from, int to);
bool OpenConvertsObjectPictures(int stackDepth);
void ConvertAllCards(int fromDepth, int toDepth, int width, int height);
void ConvertCardPicture(Handle card, int fromDepth, int toDepth, int width, int height);
// The same, with the card's object pictures left alone unless objects.
void ConvertCardPictureOf(Handle card, int fromDepth, int toDepth, int width, int height, bool objects);
// A colour table of 2^toDepth entries (256 above 8 bits) from the card's
// palette over the default colours.
Handle CardPaletteToCTab(win::HWND window, Handle card, int fromDepth, int toDepth);
// Replaces the card's picture block by a packed picture and its colour
// table. 0, or -1 with the card unchanged.
int SetCardPicture(Handle card, Handle block, int depth);
// A bottom-up DIB packed as the card's picture at depth with a colour table.
// 0, or -1 with the card unchanged.
int StoreCardPictureDIB(Handle card, uint8_t* dib, Handle colourTable, int depth);
// An image of the image library's matched to the card's palette, stretched
// to width x height when sizeChanged, and stored as the card's picture at
// toDepth with the card's colour table. 0, or -1 with the card unchanged.
int QuantizeToCardPalette(Handle card, int toDepth, const imagelib::ImageDes* image, bool sizeChanged, int width,
                          int height);
// The card rectangle takes the card's stored size, so that its picture is
// unpacked at its own size; the caller puts the target size back.
void SetConvertSizeFromCard(Handle card);
// A 24-bit (or 8-bit) picture reduced to 256 colours when asked and matched
// to the card's palette as an 8-bit DIB; 0 on failure.
Handle ReduceDIBToCardPalette(Handle card, const uint8_t* dib, size_t size, bool reduce);
void RemapCardColors(Handle card, win::HPALETTE palette);
void RemapGraphicPicture(Handle card, uint32_t objectOffset, win::HPALETTE palette);
void RemapAllCards(win::HPALETTE palette);
