// The masked floating selection: a region of any shape (the lasso, the
// oval selection, a turned rectangle) held as its one-bit mask, a one-bit
// outline for the marching ants, and the composite of its pixels (black
// outside the mask); its drawing with red and white diagonal ants, its
// scaling and its undo records.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

struct MaskedSelection {
    int kind = 0;  // the making operation's code; 'G' is not shown as floating
    win::HBITMAP mask = 0, outline = 0, composite = 0;
    int32_t x = 0, y = 0;  // the region's top left on the card
    Handle undoPicture = 0;
    uint32_t hideAnts = 0;
    uint32_t antsPhase = 0;  // 0 to 7
    uint32_t spare = 0;
};
extern MaskedSelection gMasked;

// Diagonal stripes: phase p uses the eight rows from p.
extern const uint16_t kAntsPattern[15];

// The mask and outline are kept (taken over); the composite is the
// source's pixels at (x, max(y, 0)) through the mask, and the region is
// placed in the middle of the player window.
void BeginMaskedSelection(int kind, win::HBITMAP source, win::HBITMAP mask, win::HBITMAP outline, int x, int y);
// The same at (x, y) with the composite from the source's origin; the card
// is marked changed.
void SetMaskedSelection(win::HBITMAP source, win::HBITMAP mask, win::HBITMAP outline, int x, int y);
win::HBITMAP GetMaskedSelectionMask();
// 1 when there is an outline and the kind is not 'G'.
int HasMaskedSelection();
void GetMaskedSelectionRect(win::RECT* rect);
void GetMaskedSelectionParts(win::HBITMAP* composite, win::HBITMAP* mask, int* x, int* y, uint32_t* spare);

// The ants of outline at (x, y): on the window, or zoomed (when allowed)
// over the card and the composite in the zoomed view and the navigator.
// Each draw moves the stripes on by one row.
void DrawMaskedSelection(win::HWND window, win::HBITMAP outline, int x, int y, int allowZoom);
void DrawMaskedSelectionAnts(win::HWND window);
// The repaint of a card rect on hdc shows the composite through its mask.
void PaintMaskedSelectionOver(win::HDC hdc, const win::RECT* cardRect);

// Every side scaled by percent; nothing when one would be below 1.
void ScaleMaskedSelection(int percent);
// Codes 'c' 'd' 'f' 'g' 'k' 's'; any other records nothing.
void SaveMaskedSelectionUndo(int code);
// A new composite: 'k' from the card picture under the region, 'g' and 'f'
// from the bitmap's origin.
void RemakeMaskedComposite(int code, win::HBITMAP bitmap);
// At the closing down.
void DisposeFloatSelection();

void ResetMaskedSelectionState();
