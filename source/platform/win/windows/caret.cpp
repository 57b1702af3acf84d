/*
 * Keeps a single caret in one shared record and draws it by inverting its rectangle, so that a
 * second inversion gives the old pixels back. The drawn flag therefore has to say truly whether
 * the rectangle is inverted now: Invert flips it, and Erase undoes an inversion before the caret
 * moves, hides or is destroyed. Two counters, one for HideCaret and one for paints, must both be
 * zero before Present draws the caret and starts the blink timer.
 */
#include "platform/win/windows/caret.h"

#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/window_dc.h"
#include "platform/win/windows/window.h"

namespace win {

namespace {

// Far above the small ids windows give their own timers.
constexpr UINT_PTR kBlinkTimerId = 0xCA7E7;
constexpr UINT kDefaultBlinkTime = 530;

struct Caret {
    HWND owner = 0;
    int width = 0, height = 0;
    POINT at;
    int hidden = 0;       // HideCaret calls not yet shown again
    int paintHidden = 0;  // paints of the owner in progress
    bool drawn = false;
    UINT blink = kDefaultBlinkTime;
};

Caret& C() {
    static auto* c = new Caret;
    return *c;
}

bool Exists() { return C().owner != 0 && IsWindow(C().owner); }
bool Visible() { return Exists() && C().hidden == 0 && C().paintHidden == 0; }

void Invert() {
    Caret& c = C();
    HDC dc = GetDC(c.owner);
    if (!dc) return;
    PatBlt(dc, c.at.x, c.at.y, c.width, c.height, DSTINVERT);
    ReleaseDC(c.owner, dc);
    c.drawn = !c.drawn;
}

void Erase() {
    if (C().drawn && Exists()) Invert();
    // Cleared even when the owner is gone, as there is no surface left to invert back.
    C().drawn = false;
}

void Blink(HWND, UINT, UINT_PTR, DWORD) {
    if (Visible()) Invert();
}

// Drawn at once, then blinking from now.
void Present() {
    if (!Visible()) return;
    if (!C().drawn) Invert();
    // Setting a timer whose id is already running replaces it, so a caret that has just moved
    // stays drawn for a full interval.
    SetTimer(C().owner, kBlinkTimerId, C().blink, Blink);
}

void StopBlinking() {
    if (Exists()) KillTimer(C().owner, kBlinkTimerId);
}

bool Owns(HWND hwnd) { return Exists() && (hwnd == 0 || hwnd == C().owner); }

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
    if (!IsWindow(hwnd) || bitmap != 0) return FALSE;
    // Must come before the fields change: erasing the old caret needs its old owner, place and
    // size.
    DestroyCaret();
    Caret& c = C();
    c.owner = hwnd;
    c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    c.at = POINT{};
    c.hidden = 1;
    c.paintHidden = 0;
    c.drawn = false;
    return TRUE;
}

BOOL DestroyCaret() {
    if (!Exists()) {
        C().owner = 0;
        return FALSE;
    }
    Erase();
    StopBlinking();
    C().owner = 0;
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    if (!Owns(hwnd)) return FALSE;
    // Refused when already shown, which keeps the counter from going below zero.
    if (C().hidden == 0) return FALSE;
    if (--C().hidden == 0) Present();
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    if (!Owns(hwnd)) return FALSE;
    // Only the step from 0 to 1 touches the window; further calls just count.
    if (C().hidden++ == 0) {
        Erase();
        StopBlinking();
    }
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (!Exists()) return FALSE;
    // Erased at the old place before the new one is stored, or the old rectangle would stay
    // inverted.
    Erase();
    C().at = POINT{x, y};
    Present();
    return TRUE;
}

BOOL GetCaretPos(POINT* out) {
    if (!out) return FALSE;
    *out = Exists() ? C().at : POINT{};
    return Exists() ? TRUE : FALSE;
}

UINT GetCaretBlinkTime() { return C().blink; }

BOOL SetCaretBlinkTime(UINT ms) {
    if (ms == 0) return FALSE;
    C().blink = ms;
    if (Visible()) SetTimer(C().owner, kBlinkTimerId, ms, Blink);
    return TRUE;
}

namespace detail {

void HideCaretForPaint(HWND hwnd) {
    if (!Exists() || hwnd != C().owner) return;
    if (C().paintHidden++ == 0) {
        Erase();
        StopBlinking();
    }
}

void ShowCaretAfterPaint(HWND hwnd) {
    // CreateCaret sets the paint counter to zero, so a caret made between the two calls of a paint
    // meets an end without a start; the test for zero ignores it.
    if (!Exists() || hwnd != C().owner || C().paintHidden == 0) return;
    if (--C().paintHidden == 0) Present();
}

// The window goes, and its timers with it.
void ForgetCaretOf(HWND hwnd) {
    if (hwnd && C().owner == hwnd) {
        C().owner = 0;
        C().drawn = false;
    }
}

void ResetCaret() { C() = Caret{}; }

}  // namespace detail

namespace testing {

CaretState GetCaretState() {
    CaretState s;
    if (!Exists()) return s;
    const Caret& c = C();
    s.owner = c.owner;
    s.at = c.at;
    s.width = c.width;
    s.height = c.height;
    s.shown = Visible();
    s.drawn = c.drawn;
    return s;
}

}  // namespace testing

}  // namespace win
