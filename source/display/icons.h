// The stack's icons: 'Icon' resources holding the bytes of a Windows icon
// file whose first image's header gives the image's own height (not the
// file's doubled one). Fetching, measuring and drawing them, as a picture or
// as its shape. Icon data comes from the stack, so every field is checked
// against the resource's size before it is used.
#pragma once

#include <cstdint>

#include "document/resource_types.h"
#include "host/handles.h"
#include "platform/win/win_types.h"

// A detached copy of the stack's icon of that id, 0 when there is none.
Handle GetIconResource(uint16_t id);

// 1 when the data (size bytes) is an icon (type 1) with its first
// directory entry inside it, with that image's offset; else 0.
int FindIconImage(const uint8_t* iconData, uint32_t size, uint32_t* offset);

// The first image of an icon, every part of it inside the data.
struct IconImage {
    int32_t width = 0, height = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t colours = 0;             // colour table entries
    const uint8_t* header = nullptr;  // the 40-byte info header
    const uint8_t* table = nullptr;   // colours x 4 bytes, blue, green, red, 0
    const uint8_t* image = nullptr;   // bottom-up rows
    const uint8_t* mask = nullptr;    // bottom-up one-bit rows, 1 transparent
    uint32_t imageRowBytes = 0, maskRowBytes = 0;
};
// False for anything but a whole, uncompressed image of 1, 4, 8, 16, 24 or
// 32 bits.
bool ReadIconImage(const uint8_t* iconData, uint32_t size, IconImage* out);

// (image height << 16) | image width; 0 for no handle or an icon that is
// not drawn.
uint32_t GetIconSize(Handle icon);
// Draws the icon transparently with its top-left corner at (x, y).
void DrawIconImage(win::HDC hdc, Handle icon, int x, int y);
// Draws the icon's shape: in a one-bit destination its opaque pixels
// become 1.
void DrawIconMask(win::HDC hdc, Handle icon, int x, int y);

// The icon picker. Its template "ICONSDLG" is not among the library's
// resources: without one the picker answers 0.
constexpr int kIconPickerOK = 1, kIconPickerCancel = 2;
// Controls of the picker's template.
constexpr int kIconScrollBar = 50, kIconSourceSamples = 51, kIconSourceStack = 52;
constexpr int kIconSourceFile = 53, kIconGrid = 54;
// 1 with *icon a new copy of the chosen icon, 2 for Cancel, 0 when the
// dialog could not run.
int RunIconPicker(win::HWND window, Handle* icon, uint16_t currentId);
win::INT_PTR IconPickerDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// The id of the chosen icon in the stack, stored first when it came from
// a file; 0 when nothing was chosen or it could not be stored.
uint16_t AddIconToStack();
void DisposeIconPicker();
