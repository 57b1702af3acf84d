/*
 * Lets the mouse or the arrow keys change a rectangle that belongs to the caller, in place, until
 * a press outside it ends the session. The state sits in gTracker: a press stores the handle it
 * hit, moves apply their step to the rect, and the release clears the handle. StartRectTracker has
 * to come first, since it pushes the mouse handler that EndTracker later pops. The rect and
 * picture pointers are kept, so what they point to must outlive the tracker.
 */
#include "objects/rect_tracker.h"

#include "host/mouse_handlers.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "objects/rect_handles.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace {

constexpr uint32_t kMoveHandle = 9;

struct RectTracker {
    win::RECT* rect = nullptr;
    win::HBITMAP* picture = nullptr;
    TrackerDoneProc doneProc = nullptr;
    const char* doneArg = nullptr;
    uint32_t moveOnly = 0;
    uint32_t idle = 1;
    uint32_t handle = 0;
    win::POINT lastPoint{0, 0};
    uint32_t ended = 0;
    bool installed = false;
};

RectTracker gTracker;

bool HasPicture() { return gTracker.picture && *gTracker.picture; }

// The handler stack's form: the point in the second parameter, the window
// in the extra one.
int32_t TrackerMouseHandler(win::UINT message, win::WPARAM, win::LPARAM lParam, int32_t extra) {
    // Going through uint32_t keeps a value with its top bit set from being sign-extended in a
    // wider HWND.
    return RectTrackerMouseProc(message, win::HWND(uint32_t(extra)), win::GET_X_LPARAM(lParam),
                                win::GET_Y_LPARAM(lParam));
}

void EndTracker(win::HWND window) {
    // Popped and marked ended before the completion runs, so a state query from there already
    // finds the tracker over. The bitmap is deleted here and the caller's variable set to 0, so
    // the caller must not delete it again.
    PopMouseHandler();
    gTracker.installed = false;
    gTracker.ended = 1;
    if (gTracker.picture) {
        if (*gTracker.picture) win::DeleteObject(*gTracker.picture);
        *gTracker.picture = 0;
    }
    const TrackerDoneProc done = gTracker.doneProc;
    if (!done) return;
    if (gTracker.doneArg)
        DoDialog(window, done, gTracker.doneArg);
    else
        done(0, 0, 0, 0);
}

int32_t MouseDown(win::HWND window, int x, int y) {
    if (!HasPicture() || !gTracker.rect) return 0;
    gTracker.idle = 0;
    const win::RECT r = *gTracker.rect;
    // Its frame goes at once.
    win::RECT around = r;
    win::InflateRect(&around, 2, 2);
    win::InvalidateRect(window, &around, win::TRUE);
    win::UpdateWindow(window);
    gTracker.handle = uint32_t(HitRectHandle(r.left, r.top, r.right, r.bottom, x, y));
    if (gTracker.handle) {
        win::SetCapture(window);
        // With moveOnly a hit on an edge or corner also moves the whole rect.
        if (gTracker.moveOnly) gTracker.handle = kMoveHandle;
        gTracker.lastPoint = win::POINT{x, y};
    } else {
        EndTracker(window);
    }
    return 1;
}

int32_t MouseMove(int x, int y) {
    if (gTracker.handle && gTracker.rect) {
        // The step is taken from the last point and the rect itself carries the sum: from 100 to
        // 104 to 109 the steps are 4 and 5.
        const win::RECT r = *gTracker.rect;
        ResizeRectByHandle(r.left, r.top, r.right, r.bottom, gTracker.rect, int(gTracker.handle),
                           x - gTracker.lastPoint.x, y - gTracker.lastPoint.y);
        gTracker.lastPoint = win::POINT{x, y};
        return HasPicture() ? 1 : 0;
    }
    if (!gTracker.rect || !SetHandleCursor(gTracker.rect, x, y)) {
        win::SetCursor(win::LoadCursor(0, win::IDC_ARROW));
    } else if (gTracker.moveOnly) {
        // The library has no "SIZENSEW": the four-way sizing pointer says the same.
        win::HCURSOR move = win::LoadCursor(gInstance, "SIZENSEW");
        win::SetCursor(move ? move : win::LoadCursor(0, win::IDC_SIZEALL));
    }
    return 1;
}

int32_t MouseUp() {
    // Without a handle the release did not end a drag, and the answer is 0.
    if (!gTracker.handle) return 0;
    gTracker.handle = 0;
    win::ReleaseCapture();
    gTracker.idle = 1;
    return 1;
}

}  // namespace

int StartRectTracker(win::RECT* rect, win::HBITMAP* picture, TrackerDoneProc doneProc, const char* doneArg,
                     uint32_t moveOnly) {
    // Pushed first: when this fails, the state of an earlier tracker stays as it was.
    if (!PushMouseHandler(TrackerMouseHandler)) return 0;
    gTracker.rect = rect;
    gTracker.picture = picture;
    gTracker.doneProc = doneProc;
    gTracker.doneArg = doneArg;
    gTracker.moveOnly = moveOnly;
    gTracker.handle = 0;
    gTracker.idle = 1;
    gTracker.ended = 1;
    gTracker.installed = true;
    return 1;
}

int32_t RectTrackerMouseProc(win::UINT message, win::HWND window, int x, int y) {
    switch (message) {
    case win::WM_MOUSEMOVE: return MouseMove(x, y);
    case win::WM_LBUTTONDOWN: return MouseDown(window, x, y);
    case win::WM_LBUTTONUP: return MouseUp();
    default: return int32_t(message);
    }
}

int RectTrackerKeyDown(int virtualKey, int shift) {
    if (!gTracker.installed || !HasPicture() || !gTracker.rect) return 0;
    int dx = 0, dy = 0;
    if (!ArrowKeyDelta(virtualKey, shift, &dx, &dy)) return 0;
    const win::RECT r = *gTracker.rect;
    // Handle 9 shifts all four sides, so the size stays, whatever handle a mouse drag holds.
    ResizeRectByHandle(r.left, r.top, r.right, r.bottom, gTracker.rect, int(kMoveHandle), dx, dy);
    return 1;
}

uint32_t GetTrackerState(win::RECT* rect, win::POINT* point, uint32_t* handle, uint32_t* ended) {
    if (rect) *rect = gTracker.rect ? *gTracker.rect : win::RECT{0, 0, 0, 0};
    if (point) *point = gTracker.lastPoint;
    if (handle) *handle = gTracker.handle;
    if (ended) *ended = gTracker.ended;
    return gTracker.idle;
}

void SetTrackerState(const uint32_t* idle, const win::RECT* rect, const win::POINT* point, const uint32_t* handle,
                     const uint32_t* ended) {
    if (idle) gTracker.idle = *idle;
    // Written through to the caller's rectangle, and skipped when none is attached.
    if (rect && gTracker.rect) *gTracker.rect = *rect;
    if (point) gTracker.lastPoint = *point;
    if (handle) gTracker.handle = *handle;
    if (ended) gTracker.ended = *ended;
}

int IsRectTrackerActive() { return gTracker.installed && HasPicture() ? 1 : 0; }

// Forgets the pointers without popping the handler or deleting the bitmap.
void ResetRectTrackerState() { gTracker = RectTracker{}; }
