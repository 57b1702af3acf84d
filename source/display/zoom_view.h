// The zoom view. Filled by the zoom code; until then the view is never zoomed.
#pragma once

#include "platform/win/win_types.h"

// 1, 2, 4 or 8.
int GetZoomFactor();
void ZoomToCardPoint(win::POINT* point);
void InvalidateZoomNav();
void ZoomRectToDC(win::HDC destination, win::HDC source, const win::RECT* cardRect);
