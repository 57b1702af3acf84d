// The colour palette window of the paint tools: an 8 x 8 grid of palette
// colours, a 4 x 4 grid of fill patterns (not for the paint text tool) and
// swatches of the current text, eraser and paint colours.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// The grid drawing modes: fill the cells, invert the frame of the cell of
// an index, find the cell under a point.
constexpr int kGridDraw = 0, kGridMark = 1, kGridFind = 2;

// Made once, below the player window's menu bar, shown without activation.
void CreateColorWindow(win::HWND owner);
win::LRESULT ColorWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// Sizes the window for the tool, or redraws its grids, the tool's colour
// marked, and the tool's swatch.
void UpdateColorWindow(uint32_t tool);
void SetColorWindowParent(win::HWND window);
// The colour window; 0 while it is not open.
win::HWND GetColorWindow();
// x of menu item 5 (letter 'C') or 3 (any other) from the player window's
// left; 0 without such an item.
int GetMenuItemX(char letter);

// 't' text, 'e' eraser, any other letter the paint colour: a palette index,
// or -1 to -16 for a fill pattern.
int16_t GetCurrentColor(char letter);
void SetCurrentColor(char letter, int16_t index);
void InitCurrentColors();

// Mode 2: the index (or pattern number) of the cell under (x, y), -1 (0
// for patterns) when none; other modes -1 (0).
int DrawColorGrid(win::HWND window, const win::RECT* rect, int mode, int x, int y, int rows, int columns, int index,
                  int belowCaption);
int DrawColorGridInClient(win::HWND window, int mode, int x, int y, int rows, int columns, int index, int belowCaption);
int DrawPatternGrid(win::HWND window, const win::RECT* rect, int mode, int x, int y, int current);
void DrawColorSwatch(win::HWND window, char letter);
void DrawToolSwatch(win::HWND window, char letter);
// A bitmap of rect's size filled with the index's colour or pattern,
// selected into a new memory DC; 1, or 0 with nothing made.
int MakeSwatchBitmap(win::HDC hdc, int index, const win::RECT* rect, win::HDC* dc, win::HBITMAP* bitmap);
// Copies of the bitmap over the rect from (left + offsetX, top + offsetY),
// each cut at the rect's right and bottom.
void TileBitmap(win::HDC hdc, const win::RECT* rect, int offsetX, int offsetY, win::HBITMAP bitmap);

// The pick drag over the colour window, in screen coordinates.
void TrackColorPick(int x, int y);
void TrackColorPickAtCursor();
// The colour window's mouse messages; nonzero when it acted on one.
int ColorWindowMsgHook(const win::MSG* message);
// The colour-picked flag, cleared.
int TakeColorPicked();

void ResetColourWindowState();
