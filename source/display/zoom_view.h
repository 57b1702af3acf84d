// The zoom view. Filled by the zoom code; until then the view is never zoomed.
#pragma once

#include "platform/win/win_types.h"

// 1, 2, 4 or 8.
int GetZoomFactor();
void ZoomToCardPoint(win::POINT* point);
void InvalidateZoomNav();
void ZoomRectToDC(win::HDC destination, win::HDC source, const win::RECT* cardRect);
void ZoomInAt(int x, int y);
void SetZoomByMenu(int menuId);
int IsZoomDragging();
void BeginZoomDrag(int x, int y);
void ZoomDragTo(int x, int y);
void EndZoomDrag();
// 1 when the key moved the zoomed view.
int ZoomArrowKey(int virtualKey);
