// The handles of a rectangle that the selection, the rectangle tracker and
// the object editing drag: 1 top left, clockwise to 8 left, 9 inside, 0
// outside.
#pragma once

#include "platform/win/win_types.h"

// The handle under (x, y), within 3 pixels of a corner or an edge.
int HitRectHandle(int left, int top, int right, int bottom, int x, int y);
// The rect with the handle moved by (dx, dy); a moved side stays one pixel
// short of its opposite side. Handle 9 moves the whole rect.
void ResizeRectByHandle(int left, int top, int right, int bottom, win::RECT* out, int handle, int dx, int dy);
// Sets the cursor of the handle under (x, y); 1 when one was set.
int SetHandleCursor(const win::RECT* rect, int x, int y);
// The move of an arrow key: 1 pixel, 10 with Shift; 0 for other keys.
int ArrowKeyDelta(int virtualKey, int shift, int* dx, int* dy);
