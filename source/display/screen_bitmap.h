// The offscreen screen bitmap and the display list over it. Filled by the
// display code; until then there is no screen bitmap and nothing to draw.
#pragma once

#include "platform/win/win_types.h"

// 1 when the screen bitmap was made.
int InitDataBase(win::HWND window, int width, int height, int depth, int report);
void DeleteScreenBitmap();
int HasScreenBitmap();
// A memory context holding the screen bitmap; paired with ReleaseScreenDC.
win::HDC GetScreenDC(win::HDC hdc);
void ReleaseScreenDC();
// Draws the nodes that meet the rectangle, from start (0: the first).
void DrawDataBaseRect(win::HDC hdc, const win::RECT* rect, win::HANDLE start, int behind);
void ResetEraseColor();
void EraseBackground(int color);
