/*
 * Turns a point near a rectangle into a handle number, and a handle number with an offset into a
 * new rectangle. SetHandleCursor runs the same hit test to pick a pointer, and ArrowKeyDelta
 * yields offsets that a caller can feed to ResizeRectByHandle with handle 9. No rectangle or drag
 * state is kept between calls, so the caller holds both itself.
 */
#include "objects/rect_handles.h"

#include <cstdlib>

#include "host/player_startup.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/windows/messages.h"

namespace {

constexpr int kTolerance = 3;

// Strict comparison: against an edge at 10, 12 is near and 13 is not.
bool Near(int a, int b) { return std::abs(a - b) < kTolerance; }

}  // namespace

int HitRectHandle(int left, int top, int right, int bottom, int x, int y) {
    // Corners go before edges and the inside, as their zones overlap. On a rect 2 pixels wide and
    // high several corners are near at once, and the first test that fits wins.
    if (Near(x, left) && Near(y, top)) return 1;
    if (Near(x, right) && Near(y, bottom)) return 5;
    if (Near(x, right) && Near(y, top)) return 3;
    if (Near(x, left) && Near(y, bottom)) return 7;
    if (x > left && x < right) {
        if (Near(y, top)) return 2;
        if (Near(y, bottom)) return 6;
    }
    if (y > top && y < bottom) {
        if (Near(x, right)) return 4;
        if (Near(x, left)) return 8;
    }
    if (x > left && x < right && y > top && y < bottom) return 9;
    return 0;
}

void ResizeRectByHandle(int left, int top, int right, int bottom, win::RECT* out, int handle, int dx, int dy) {
    if (!out) return;
    *out = win::RECT{left, top, right, bottom};
    const bool moveTop = handle == 1 || handle == 2 || handle == 3;
    const bool moveRight = handle == 3 || handle == 4 || handle == 5;
    const bool moveBottom = handle == 5 || handle == 6 || handle == 7;
    const bool moveLeft = handle == 7 || handle == 8 || handle == 1;
    if (handle == 9) {
        *out = win::RECT{left + dx, top + dy, right + dx, bottom + dy};
        return;
    }
    if (moveTop) {
        out->top += dy;
        // The moved side is held against the fixed one: top 10 moved by 15 with bottom 20 becomes
        // 25, then 19, so the height stays at least 1.
        if (out->top >= out->bottom) out->top = out->bottom - 1;
    }
    if (moveBottom) {
        out->bottom += dy;
        if (out->bottom <= out->top) out->bottom = out->top + 1;
    }
    if (moveLeft) {
        out->left += dx;
        if (out->left >= out->right) out->left = out->right - 1;
    }
    if (moveRight) {
        out->right += dx;
        if (out->right <= out->left) out->right = out->left + 1;
    }
}

int SetHandleCursor(const win::RECT* rect, int x, int y) {
    if (!rect) return 0;
    win::HCURSOR cursor = 0;
    switch (HitRectHandle(rect->left, rect->top, rect->right, rect->bottom, x, y)) {
    case 1:
    case 5: cursor = win::LoadCursor(0, win::IDC_SIZENWSE); break;
    case 2:
    case 6: cursor = win::LoadCursor(0, win::IDC_SIZENS); break;
    case 3:
    case 7: cursor = win::LoadCursor(0, win::IDC_SIZENESW); break;
    case 4:
    case 8: cursor = win::LoadCursor(0, win::IDC_SIZEWE); break;
    case 9: cursor = gClosedHandCursor; break;
    default: return 0;
    }
    win::SetCursor(cursor);
    return 1;
}

int ArrowKeyDelta(int virtualKey, int shift, int* dx, int* dy) {
    const int step = shift ? 10 : 1;
    int x = 0, y = 0;
    switch (virtualKey) {
    case win::VK_LEFT: x = -step; break;
    case win::VK_UP: y = -step; break;
    case win::VK_RIGHT: x = step; break;
    case win::VK_DOWN: y = step; break;
    // For another key the out values are left untouched.
    default: return 0;
    }
    if (dx) *dx = x;
    if (dy) *dy = y;
    return 1;
}
