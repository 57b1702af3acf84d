// Drawing a button of the display list, its hit region and its shape in
// the object mask.
#pragma once

#include "display/display_list.h"
#include "platform/win/win_types.h"

void DrawButton(win::HDC hdc, DataBaseNode* node, win::HWND targetWindow);
void DrawButtonMask(win::HDC hdc, DataBaseNode* node);
win::HRGN MakeButtonRegion(DataBaseNode* node);
void InvertButtonOutline(DataBaseNode* node, win::HDC hdc);
// The buttons' drawing resources, made once for the player window.
void InitButtons();
