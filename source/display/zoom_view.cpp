#include "display/zoom_view.h"

int GetZoomFactor() { return 1; }

void ZoomToCardPoint(win::POINT* point) {}

// Never zoomed, so there is no navigator to repaint.
void InvalidateZoomNav() {}

void ZoomRectToDC(win::HDC destination, win::HDC source, const win::RECT* cardRect) {}

// Never zoomed: nothing to zoom into, drag or move.
void ZoomInAt(int, int) {}
void SetZoomByMenu(int) {}
int IsZoomDragging() { return 0; }
void BeginZoomDrag(int, int) {}
void ZoomDragTo(int, int) {}
void EndZoomDrag() {}
int ZoomArrowKey(int) { return 0; }
