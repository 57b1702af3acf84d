// Graphic objects: pictures placed on a card, with an optional one-bit mask
// that shapes them and a frame (a rectangle, or for a masked object a band
// along the mask's edges) in the frame colour.
#pragma once

#include <cstdint>

#include "display/display_list.h"
#include "platform/win/win_types.h"

// The graphic part of a node being built from a graphic object record (the
// record lies whole in a loaded card).
void SetUpGraphicNode(const uint8_t* record, DataBaseNode* node);
// Where the record's mask block starts and its length; false when it has
// none or it does not lie inside the record.
bool FindGraphicMaskBlock(const uint8_t* record, uint32_t* offset, uint32_t* length);

void DrawGraphicObject(win::HDC hdc, DataBaseNode* node);
void DrawGraphicMask(win::HDC hdc, DataBaseNode* node);

// The source's mask-sized area at (x, y) with every pixel outside the mask
// black; 0 on failure.
win::HBITMAP CreateMaskedCopy(win::HDC hdc, win::HDC sourceDC, int x, int y, win::HBITMAP mask);
// Paints the outline's set pixels of bitmap in a palette colour.
void DrawTintedGraphic(win::HDC hdc, win::HBITMAP bitmap, win::HBITMAP outline, uint16_t colourIndex);
// Draws an image (black outside the mask) through the mask at (x, y).
void DrawMaskedBitmap(win::HDC hdc, win::HBITMAP image, win::HBITMAP mask, int x, int y);

void InitGraphicObjects();
void FreeGraphicObjects();
