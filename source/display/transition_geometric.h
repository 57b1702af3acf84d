// The effects that reveal the new picture by copying rectangles of it in a
// planned order, and the zoom outlines.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

void TransitionLeftToRight(win::HBITMAP source);
void TransitionRightToLeft(win::HBITMAP source);
void TransitionBottomToTop(win::HBITMAP source);
void TransitionTopToBottom(win::HBITMAP source);
void TransitionDiagonalRight(win::HBITMAP source);
void TransitionDiagonalLeft(win::HBITMAP source);
void TransitionBlinds(win::HBITMAP source);
void TransitionBars(win::HBITMAP source);
void TransitionBarnOpen(win::HBITMAP source);
void TransitionBarnClose(win::HBITMAP source);
void TransitionMouthOpen(win::HBITMAP source);
void TransitionMouthClose(win::HBITMAP source);
void TransitionIrisOpen(win::HBITMAP source);
void TransitionIrisClose(win::HBITMAP source);
void TransitionBlocks(win::HBITMAP source);
void TransitionZoomIn(win::HBITMAP source);
void TransitionZoomOut(win::HBITMAP source);

// (column, row) of the 16 x 10 grid, in the order the blocks appear.
extern const uint8_t BlockOrder[163][2];

// 18 frames of XOR outlines between from and to, four shown at a time.
void ZoomRects(bool outward, const win::RECT* from, const win::RECT* to);
// Each side a + trunc((b - a) x t), kept to 16 bits.
win::RECT InterpolateRect(const win::RECT& a, const win::RECT& b, float t);
