#include "display/zoom_view.h"

int GetZoomFactor() { return 1; }

void ZoomToCardPoint(win::POINT* point) {}

// Never zoomed, so there is no navigator to repaint.
void InvalidateZoomNav() {}

void ZoomRectToDC(win::HDC destination, win::HDC source, const win::RECT* cardRect) {}
