// The scroll bar control: its range and position, and the scroll codes of
// its arrows, track and thumb. The painter draws it from ScrollBarParts.
#include "platform/win/controls/scroll_bar.h"

#include <algorithm>

#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/windows/window_internal.h"

namespace win {

namespace detail {

namespace {

// The state is made on first use, so the scroll functions work on a bar that has not yet handled a
// message.
ControlState& State(Window& w) {
    if (!w.control) w.control = std::make_unique<ControlState>();
    return *w.control;
}

// SB_HORZ and SB_VERT end in null just as an unknown window does, and the four public functions
// then answer 0 or FALSE.
Window* Bar(HWND hwnd, int bar) { return bar == SB_CTL ? Find(hwnd) : nullptr; }

// A point along the bar, in client coordinates.
int Along(const ScrollParts& parts, LPARAM lp) { return parts.vertical ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp); }

// The position a thumb whose start lies at offset would show.
int PositionAt(const Window& w, const ScrollParts& parts, int offset) {
    // The state must exist by now; ScrollBarProc makes it before it calls here.
    const ControlState& s = *w.control;
    // The pixels the thumb can travel, with positions rounded to the nearest. A bar 100 long with
    // arrows and thumb of 16 leaves 52; over a range of 0 to 10 an offset of 42 is 26 pixels in,
    // and (26 * 10 + 26) / 52 gives position 5.
    const int track = parts.length - 2 * parts.arrow - (parts.thumbEnd - parts.thumbStart);
    if (track <= 0 || s.scrollMax <= s.scrollMin) return s.scrollMin;
    const int at = std::clamp(offset - parts.arrow, 0, track);
    return s.scrollMin + int((int64_t(at) * (s.scrollMax - s.scrollMin) + track / 2) / track);
}

// The bar does not move its own thumb for a scroll code: the parent decides and sets the new
// position itself. The message carries just the low 16 bits of pos.
void Send(HWND hwnd, const Window& w, WORD code, int pos) {
    const UINT msg = (w.style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessage(w.parent, msg, MAKEWPARAM(code, WORD(pos)), LPARAM(hwnd));
}

}  // namespace

ScrollParts ScrollBarParts(const Window& w) {
    ScrollParts p;
    RECT client;
    ClientRectOf(w, &client);
    p.vertical = (w.style & SBS_VERT) != 0;
    p.length = p.vertical ? client.bottom : client.right;
    const int thickness = p.vertical ? client.right : client.bottom;
    // A bar too short for two square arrows splits its length between them: 20 long and 16 thick
    // gives arrows of 10 and no track.
    p.arrow = std::min(thickness, p.length / 2);
    const ControlState* s = w.control.get();
    const int track = p.length - 2 * p.arrow;
    // Both thumb ends stay 0 here, and ScrollBarProc takes equal ends to mean there is no thumb.
    if (!s || s->scrollMax <= s->scrollMin || track < 4) return p;
    const int thumb = std::min(std::max(thickness, 8), track);
    const int room = track - thumb;
    // The inverse of PositionAt, rounded down: position 5 of 0 to 10 with 52 pixels of room gives
    // offset 26. The product is taken in 64 bits so that a wide range cannot overflow it.
    const int offset = int(int64_t(s->scrollPos - s->scrollMin) * room / (s->scrollMax - s->scrollMin));
    p.thumbStart = p.arrow + offset;
    p.thumbEnd = p.thumbStart + thumb;
    return p;
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    ControlState& s = State(*w);
    switch (msg) {
    case SBM_SETPOS: return SetScrollPos(hwnd, SB_CTL, int(wp), BOOL(lp));
    case SBM_GETPOS: return s.scrollPos;
    // The answer is the position after it has been clamped to the new range.
    case SBM_SETRANGE: SetScrollRange(hwnd, SB_CTL, int(wp), int(lp), FALSE); return s.scrollPos;
    case SBM_GETRANGE:
        if (wp) *reinterpret_cast<int*>(wp) = s.scrollMin;
        if (lp) *reinterpret_cast<int*>(lp) = s.scrollMax;
        return 0;
    case WM_LBUTTONDOWN: {
        if (!IsWindowEnabled(hwnd)) return 0;
        const ScrollParts parts = ScrollBarParts(*w);
        const int at = Along(parts, lp);
        if (parts.thumbEnd > parts.thumbStart && at >= parts.thumbStart && at < parts.thumbEnd) {
            s.scrollDragging = true;
            SetCapture(hwnd);
            return 0;
        }
        WORD code;
        if (at < parts.arrow)
            code = SB_LINEUP;
        else if (at >= parts.length - parts.arrow)
            code = SB_LINEDOWN;
        else if (parts.thumbEnd <= parts.thumbStart)
            return 0;
        else
            code = at < parts.thumbStart ? SB_PAGEUP : SB_PAGEDOWN;
        Send(hwnd, *w, code, s.scrollPos);
        // The parent may destroy the bar while it handles the code, so the window is looked up
        // again before it is used.
        if ((w = Find(hwnd))) Send(hwnd, *w, SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.scrollDragging) {
            const ScrollParts parts = ScrollBarParts(*w);
            // Half the thumb is taken off so that its middle, not its start, follows the pointer.
            const int half = (parts.thumbEnd - parts.thumbStart) / 2;
            Send(hwnd, *w, SB_THUMBTRACK, PositionAt(*w, parts, Along(parts, lp) - half));
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.scrollDragging) {
            s.scrollDragging = false;
            ReleaseCapture();
            const ScrollParts parts = ScrollBarParts(*w);
            const int half = (parts.thumbEnd - parts.thumbStart) / 2;
            Send(hwnd, *w, SB_THUMBPOSITION, PositionAt(*w, parts, Along(parts, lp) - half));
            if ((w = Find(hwnd))) Send(hwnd, *w, SB_ENDSCROLL, 0);
        }
        return 0;
    case WM_CAPTURECHANGED: s.scrollDragging = false; return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

}  // namespace detail

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    detail::Window* w = detail::Bar(hwnd, bar);
    if (!w) return 0;
    detail::ControlState& s = detail::State(*w);
    const int old = s.scrollPos;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    s.scrollPos = std::clamp(pos, s.scrollMin, std::max(s.scrollMin, s.scrollMax));
    if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    detail::Window* w = detail::Bar(hwnd, bar);
    return w ? detail::State(*w).scrollPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    detail::Window* w = detail::Bar(hwnd, bar);
    if (!w) return FALSE;
    detail::ControlState& s = detail::State(*w);
    s.scrollMin = minPos;
    // A reversed range collapses to its minimum: 5 to 2 becomes 5 to 5, which holds position 5 and
    // shows no thumb.
    s.scrollMax = std::max(minPos, maxPos);
    s.scrollPos = std::clamp(s.scrollPos, s.scrollMin, s.scrollMax);
    if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    detail::Window* w = detail::Bar(hwnd, bar);
    if (!w) return FALSE;
    if (minPos) *minPos = detail::State(*w).scrollMin;
    if (maxPos) *maxPos = detail::State(*w).scrollMax;
    return TRUE;
}

}  // namespace win
