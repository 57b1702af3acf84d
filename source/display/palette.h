// Palettes and colour: the player's two palettes, the default palette of
// the library's resource, colour indices of objects, the fade tables and
// the fill patterns.
#pragma once

#include <cstdint>

#include "platform/win/drawing/gdi.h"
#include "platform/win/win_types.h"

// The player's logical palette (256 entries), 0 until set.
extern win::HPALETTE MainPalette;
// The palette of the card shown or last shown; preferred to MainPalette.
extern win::HPALETTE CardPalette;
// The colour that the colour window keeps for index 257.
extern win::COLORREF CustomColor;
// Sixteen fill-pattern bitmaps, 0 when absent.
extern win::HBITMAP FillPatterns[16];
// The two colour maps (identity tables) filled when the player window is
// attached: the first for colour-table remapping, the second for the row
// flip with remapping.
extern uint8_t PaletteColorMap[256];
extern uint8_t FlipColorMap[256];

void InitPalette(win::HWND window);
// A global block holding a palette record (version 0x300, 256 entries,
// little-endian fields), 0 on failure.
win::HGLOBAL MakeDefaultPalette();
void SystemColorsToPalette(win::PALETTEENTRY* entries);
void MatchHiColorPalette(int count, win::PALETTEENTRY* entries);
void RoundColorTo555(uint8_t* red, uint8_t* green, uint8_t* blue);
win::HPALETTE DuplicatePalette(win::HPALETTE palette);
// A palette-relative colour (0x02000000 | blue << 16 | green << 8 | red)
// of a 0-based index; IndexToColorRef gives the custom colour for 257 on
// displays deeper than 8 bits.
win::COLORREF IndexToColorRef(int index);
win::COLORREF IndexToPalRGB(int index);
int SystemPaletteMatches(win::HDC hdc, win::HPALETTE palette);
win::HPALETTE SystemPaletteCopy(win::HWND window);
void SetFadeColors(const win::PALETTEENTRY* entries);
// Blends the fade tables; the result is what the palette animation would
// show (which changes nothing on the screen here).
void FadeStep(int n);
const win::PALETTEENTRY* FadeStepEntries();
// The fade tables the blend runs between.
const win::PALETTEENTRY* FadePreviousEntries();
const win::PALETTEENTRY* FadeCurrentEntries();
void LoadFillPatterns(win::HWND window);
void ReloadPatterns();
void FreePalettes();
void InitColorMaps(uint8_t* a, uint8_t* b);
int DropStaticLookalikes(win::HDC hdc, win::HPALETTE palette, win::PALETTEENTRY* entries);
void* AllocBitmapBits(win::HBITMAP bitmap, win::HGLOBAL* handle, uint32_t* size);

// The main palette back to the default colours, for a new stack or card;
// with rematch the screen picture is matched to them.
void ResetToDefaultPalette(win::HWND window, int rematch);

// Reads a palette record (as MakeDefaultPalette makes) into a palette.
win::HPALETTE PaletteFromRecord(win::HGLOBAL record);
