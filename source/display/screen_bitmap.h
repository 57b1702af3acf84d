// The screen bitmap: an offscreen device bitmap of the card's size (two
// spare rows below it) that holds the shown card's picture, and the
// memory device context that draws into it.
#pragma once

#include <cstdint>

#include "display/display_list.h"
#include "platform/win/win_types.h"

// Makes a new screen bitmap of width x (height + 2), white, and resets the
// clip region. 1 on success; 0 (with a message when report is set).
int InitDataBase(win::HWND window, int width, int height, int depth, int report);
win::HBITMAP GetScreenBitmap();
void SetScreenBitmap(win::HBITMAP bitmap);
int HasScreenBitmap();
void GetScreenSize(int* width, int* height, int* depth);

// A memory DC holding the screen bitmap, with the card palette (or the main
// palette) selected; 0 without a screen bitmap. Calls nest; every call is
// paired with ReleaseScreenDC.
win::HDC GetScreenDC(win::HDC hdc);
void ReleaseScreenDC(win::HDC dc = 0);

// Clamp to (0, 0, screen width, screen height).
void ClipRectToScreen(win::RECT* rect);
// Move, keeping the size, so that the rectangle lies inside the screen.
void PinRectToScreen(win::RECT* rect);

// A new bitmap holding that rectangle of a DC; 0 for an empty rectangle or
// on failure.
win::HBITMAP SaveImageRect(win::HDC hdc, int left, int top, int right, int bottom);
void ImageRectToDC(win::HDC hdc, win::HBITMAP bitmap, int left, int top, int right, int bottom, int sourceX,
                   int sourceY);
void RestoreImageRect(win::HDC hdc, win::HBITMAP bitmap, int left, int top, int right, int bottom);

// Fills the screen bitmap with the erase colour (asking first on a group
// card when askGroup is set).
void EraseBackground(int askGroup);
void ResetEraseColor();
uint16_t GetEraseColor();
void SetEraseColor(uint16_t index);

// The paint tools call it after clipping; it does nothing.
void DataBaseNop(win::HWND window);

void DisposeScreenBitmap();
// Deletes the screen bitmap before a new one is made for another size.
void DeleteScreenBitmap();
