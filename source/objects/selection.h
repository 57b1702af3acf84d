// The rectangular selection (tool 13) and the floating picture: a
// rectangle of the card picture lifted (or a pasted picture) that floats
// over the card until it is put down, moved by the mouse or the arrows,
// stretched by its handles, flipped, scaled, rotated, cut, copied or
// cleared; and the dashed frames that the object editing draws too. The
// handle geometry is rect_handles.h's.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "objects/rect_handles.h"
#include "platform/win/win_types.h"

struct FloatingSelection {
    win::HBITMAP picture = 0;
    int32_t pictureWidth = 0, pictureHeight = 0;
    win::RECT selRect{0, 0, 0, 0};   // where it stands when not dragged
    win::RECT dragRect{0, 0, 0, 0};  // where it is drawn during a drag or key move
    uint32_t active = 0;             // a selection or floating picture is shown
    uint32_t rubberBand = 0, firstFrame = 0;
    uint32_t handle = 0;  // dragged: 1 to 8 a handle, 9 the whole picture
    win::POINT anchor{0, 0};
    uint32_t keyMoving = 0;
    win::POINT keyOffset{0, 0};
    uint32_t square = 0;
    int16_t fillIndex = 0;
    uint32_t antsPhase = 0;  // 0, 2, 4 or 6
    Handle undoPicture = 0;  // the card picture for the undo record
    // The tool Paste replaced, given back when the picture is put down.
    uint32_t returnTool = 0;
};
extern FloatingSelection gFloating;

// The standalone shell's start-up hook; nothing to do.
void InitSelectTool();

// A dashed frame in red: mode 'X' inverts with the DC's own pen, 6 pixels
// every 12; 'D' (and others) copies, white and red back to back.
void DrawDashedFrame(win::HDC hdc, int mode, int left, int top, int right, int bottom, int phase);
// The inverted frame on the window in card coordinates, or zoomed (when
// asked) in the zoomed view and the navigator; drawn twice it is gone.
void DrawSelectionAnts(win::HWND window, int left, int top, int right, int bottom, int alsoZoom);
// The red and white frame the same way; each draw moves its dashes on.
void DrawSelectionDashes(win::HWND window, int left, int top, int right, int bottom, int alsoZoom);
// The dashes of an active selection, for the clock to march them.
void AnimateSelectionAnts(win::HWND window);

// Paste's entry: the bitmap (the selection's from now on) floats at (x, y).
void BeginFloatingPicture(win::HBITMAP bitmap, int x, int y);
// The tool to make current again once the floating picture is put down.
void SetSelectionReturnTool(uint32_t tool);

// 1 when the selection used the key (the arrows move it).
int SelectionKeyDown(win::HWND window, int virtualKey, int shift);
void SelectionKeyUp(win::HWND window);
// Enter puts a floating picture down; 1 when it did.
int SelectionEnterKey(win::HWND window);
// The mouse in card coordinates while tool 13 is current; keys as in the
// mouse messages. The move answers 1 when it set the cursor.
void SelectionMouseDown(win::HWND window, int x, int y, win::WPARAM keys);
int SelectionMouseMove(win::HWND window, int x, int y);
void SelectionMouseUp(win::HWND window);
// 151 cut, 152 copy, 154 clear of an active selection; 1 when it acted.
int SelectionEditCommand(win::HWND window, int command);

// Puts the floating picture down into the card picture, with its undo.
void CommitSelection(win::HWND window);
// Ends the floating picture without putting it down.
void DropFloating(win::HWND window);
void RedrawFloating(win::HWND window);
void DrawFloating(win::HWND window, const win::RECT* rect);
void DrawFloatingZoomed(win::HDC hdc, const win::RECT* rect);
// The repaint of a card rect on hdc (the window's) shows the floating
// picture and a masked selection over it.
void PaintFloatingOver(win::HDC hdc, const win::RECT* cardRect);

int IsSelectionActive();
void GetSelectionRect(win::RECT* rect);
win::HBITMAP GetActiveFloating();
// A copy of the floating picture and its rect; 0 without one.
win::HBITMAP GetFloatingCopy(win::RECT* rect);
// The rect and picture (taken over) of a selection that floats.
void SetFloating(const win::RECT* rect, win::HBITMAP bitmap);
void SwapSelectionRect(win::RECT* rect);
void SwapFloating(win::RECT* rect, win::HBITMAP* bitmap);
// An undo with the old picture, then the new bitmap (taken over) floats.
void ReplaceFloatingBitmap(int code, win::HBITMAP bitmap);
// The undo record of the selection (the masked one when there is one).
void SaveSelectionUndo(int code);

void SelectAllCard(win::HWND window);
// 'U' upside down, 'S' sideways.
void FlipSelection(win::HWND window, int code);
void CropFloatingToCard(win::HWND window);
void ScaleRotateSelection(win::HWND window, int percent, int degrees, int clockwise);

void ResetSelectionState();
