// The current tool and what changing it does, the browse pointer, and the
// floating tools palette with its tear-off ghost.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// Tool ids: 18 browse; 19 buttons, 20 all objects, 21 graphics, 22 sound
// buttons, 23 text fields; 1 to 17 the paint tools (13 the rectangular
// selection, 14 the zoom). The palette has a cell for 20 of them.
constexpr int kToolCells = 20;
// The palette's cell size, pixels.
constexpr int kToolCellWidth = 26, kToolCellHeight = 24;

// 18 at start.
uint32_t GetCurrentTool();
// Makes the tool current and carries out the change (ToolChanged).
void SetCurrentTool(uint32_t tool);
// Whether the number names a tool (1 to 23): what a module or a program
// may choose.
int IsKnownTool(uint32_t tool);
// What a change of tool does: the colour window, the objects' frames, the
// hidden objects shown or not, the card's media stopped away from browse,
// the zoom reset for browse and the object tools. Nothing when equal.
void ToolChanged(uint32_t oldTool, uint32_t newTool);
// Whether the card, or the card that owns its background, holds a hidden
// object of the kind (48 button, 16 graphic, 96 text field).
int CardHasHiddenObjects(Handle card, uint16_t kind);
// Back to 1x while zoomed with the browse tool or an object tool.
void ResetZoomForObjectTools();

// 1 while tool 19, 20 or 22 is current: transparent buttons are framed.
extern uint32_t gObjectFrameMode;
uint32_t GetObjectFrameMode();

extern win::HCURSOR gBrowseCursor;
// "HAND", as an icon on the Windows kinds that use icons.
void LoadBrowseCursor(win::HINSTANCE module);
// The browse pointer for the browse tool, else the arrow.
win::HCURSOR GetToolCursor();

// The bitmap of the tool's palette cell; *bitmap is left alone for a tool
// without a cell.
void GetToolBitmap(uint32_t tool, win::HBITMAP* bitmap);
// The cell of a tool, -1 for none; the tool of a cell.
int ToolCell(uint32_t tool);
uint32_t CellTool(int cell);

// The palette window ("SW_Ftools") at a screen point (20, 20 when null); 1
// when it exists.
int CreateToolPalette(win::HWND owner, const win::POINT* position);
win::HWND GetToolPalette();
void SetToolPaletteOwner(win::HWND window);
void InvalidateToolPalette();
// The cell under a client point of the palette (or the ghost), -1 for none.
int ToolCellAt(win::HWND window, int x, int y);
// Inverts the tool's cell (invert set) or draws its hover frame.
void HighlightTool(win::HWND window, uint32_t tool, int invert);
// A click on the palette at a client point: the tool under it becomes
// current.
void ToolPaletteClick(win::HWND window, int x, int y);
// 1 while a rectangle tracker is active, plus one for every window whose
// class name cannot be read: clicks on the palette are ignored meanwhile.
int CountBlockingWindows();

// The tear-off ghost ("SW_Tools"): the palette without its caption, under
// the menu bar's 'T' item when no screen point is given; 1 when it exists.
int CreateToolGhost(win::HWND owner, const win::POINT* position);
win::HWND GetToolGhost();
// The pointer at a screen point over or off the ghost: hover a tool, or
// drag the palette's outline away.
void TrackToolGhost(int x, int y);
void TrackToolGhostAtCursor();
// Puts the palette where it was dragged, or makes the hovered tool current;
// the ghost goes.
void EndToolGhost();
// Run for every message taken from the queue while the ghost exists;
// nonzero when it acted on the message.
int ToolGhostMouseFilter(const win::MSG* message);
// The clicked-on-ghost flag, cleared.
int ConsumeToolGhostClick();

// At the closing down: the palette's bitmaps and the tools' pointers.
void DisposeToolPalette();

void ResetToolState();
