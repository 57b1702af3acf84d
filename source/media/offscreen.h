// Offscreen pictures of the sprite engine: a memory drawing surface (device
// context and bitmap, with a palette on 8-bit displays) that can also stand
// for a window. Runtime only; a record in a handle is one of these.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/win_types.h"

// The bitmap as the system describes it, without its bits pointer, so that
// a record is 4-byte aligned inside a handle.
struct OffscreenBitmap {
    int32_t bmType = 0, bmWidth = 0, bmHeight = 0, bmWidthBytes = 0;
    uint16_t bmPlanes = 0, bmBitsPixel = 0;
    uint32_t bmBits = 0;
};

struct Offscreen {
    uint16_t depth = 0;  // 1, 8 or 16 as asked, else 32
    win::HBITMAP bitmap = 0;
    win::HPALETTE palette = 0;  // 8-bit records only
    OffscreenBitmap info{};
    win::HDC dc = 0;
    win::HWND window = 0;  // a window-based record
    uint8_t ownsPalette = 0;
    uint8_t selected = 0;
    win::HGDIOBJ oldBitmap = 0;
    win::HPALETTE oldPalette = 0;
};

// info := the description of the record's bitmap.
void DescribeOffscreenBitmap(Offscreen* record);

int NewOffscreen(Offscreen* out, const win::RECT* rect, int depth, int makeBitmap);
int NewWindowOffscreen(win::HWND window, Offscreen** out);
int DuplicateOffscreen(const Offscreen* source, Offscreen* destination);
void DisposeOffscreen(Offscreen* record);
void FreeWindowOffscreen(Offscreen* record);

void SetOffscreen(Offscreen* record);
int BeginOffscreen(Offscreen* record);
void RestoreOffscreen(Offscreen* record);
void EndOffscreen(Offscreen* record);

void GetOffscreenRect(const Offscreen* record, win::RECT* rect);
int GetOffscreenDepth(const Offscreen* record);
int GetOffscreenBitsPixel(const Offscreen* record);
int GetOffscreenRowBytes(const Offscreen* record);

// The record inside a handle made by NewOffscreenHandle.
Offscreen* LockOffscreen(Handle h);
void UnlockOffscreen(Handle h);
// A handle holding a copy of the record; 0 when memory is short.
Handle NewOffscreenHandle(const Offscreen* record);
// Disposes the record inside and the handle; 0 is ignored.
void DisposeOffscreenHandle(Handle h);

// Stretch copy, or with a one-bit mask (white: the source shows) a masked
// copy of the source rectangle's size.
void CopyOffscreenRect(Offscreen* source, Offscreen* destination, const win::RECT* sourceRect,
                       const win::RECT* destinationRect, win::HBITMAP mask);
void CopyOffscreenBits(Offscreen* source, Offscreen* destination, const win::RECT* sourceRect,
                       const win::RECT* destinationRect, win::HBITMAP mask, int ignored);

void SetOffscreenBitmap(Offscreen* record, win::HBITMAP bitmap);
int DetachOffscreenBitmap(Offscreen* record, int ignored, win::HBITMAP* bitmap, int ignored2);

// A Macintosh colour table of the record's palette, and back.
int GetOffscreenColorTable(const Offscreen* record, Handle* colourTable);
int SetOffscreenColorTable(Offscreen* record, Handle colourTable);

// rgb gets red, green and blue (0-255); the palette index on a palette
// device, else the colour value.
win::COLORREF GetOffscreenPixel(Offscreen* record, win::POINT point, uint16_t rgb[3]);
int MakeColorMask(Offscreen* source, const win::RECT* rect, const uint16_t rgb[3], Offscreen* mask);

void FlipOffscreen(Offscreen* record, const win::RECT* rect, int horizontal);
// 0, 1 when there is no bitmap, or -1.
int FlipBitmapRect(const win::RECT* rect, int ignored, win::HBITMAP* bitmap, int horizontal);

void LockOffscreenPixels(Offscreen* record);
void UnlockOffscreenPixels(Offscreen* record);

// The card palette, else the main palette.
win::HPALETTE SpritePalette();
