// Drawing a button of the display list, its hilite, its hit region and its
// shape in the object mask. Shapes: 0 rounded with a shadow, 1 the default
// button (a thick border round a shape 0), 2 rectangle, 3 rectangle with a
// shadow, 4 transparent, 5 to 7 the card's own picture under a mask.
#pragma once

#include "display/display_list.h"
#include "platform/win/win_types.h"

void DrawButton(win::HDC hdc, DataBaseNode* node, win::HWND targetWindow);
// Into a one-bit bitmap prepared by the caller, objects in black.
void DrawButtonMask(win::HDC hdc, DataBaseNode* node);
// 0 for a button with neither a region of its own shape nor an icon or a
// shown name.
win::HRGN MakeButtonRegion(DataBaseNode* node);
// Inverts the button on the window; a second call undoes the first.
void HiliteButton(DataBaseNode* node, win::HWND window);
void InvertButtonOutline(DataBaseNode* node, win::HDC hdc);
// Where the icon and the name go: the icon's top, width and height from the
// icon's size, and the name's top as the answer (without an icon, the name
// centred in the rectangle).
double ButtonIconLayout(const DataBaseNode* node, int lineHeight, double* iconTop, int* iconWidth, int* iconHeight);
// The height of "M" in the object-text font on the context.
int ButtonLineHeight(win::HDC hdc);
void DrawShadowRoundRect(win::HDC hdc, int left, int top, int right, int bottom, int corner);
void InitButtons();
void DisposeButtons();
