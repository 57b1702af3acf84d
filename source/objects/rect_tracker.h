// The rectangle tracker: the user moves and resizes a rectangle of the
// caller's with the mouse (and the arrow keys) to place a picture; a click
// outside it ends the tracker and runs the completion.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// With a dialog template the completion is that dialog's procedure; without
// one it is called with all its arguments 0.
using TrackerDoneProc = win::DLGPROC;

// Installs the tracker's mouse handler over the caller's rect and picture
// (the tracker acts only while *picture is a bitmap); 0 when the handler
// stack is full.
int StartRectTracker(win::RECT* rect, win::HBITMAP* picture, TrackerDoneProc doneProc, const char* doneArg,
                     uint32_t moveOnly);
// Mouse moves and left-button presses and releases; any other message
// answers its own number.
int32_t RectTrackerMouseProc(win::UINT message, win::HWND window, int x, int y);
// 1 when an arrow key moved the rectangle (1 pixel, 10 with Shift).
int RectTrackerKeyDown(int virtualKey, int shift);
// Each out argument may be null; the result is the idle flag.
uint32_t GetTrackerState(win::RECT* rect, win::POINT* point, uint32_t* handle, uint32_t* ended);
// Stores each argument given.
void SetTrackerState(const uint32_t* idle, const win::RECT* rect, const win::POINT* point, const uint32_t* handle,
                     const uint32_t* ended);
// 1 while a tracker is installed over a picture.
int IsRectTrackerActive();

void ResetRectTrackerState();
