#include "display/transition.h"
#include "display/display_state.h"

#include "display/palette.h"
#include "platform/win/gdi.h"

namespace {
win::RECT gTransitionRect{0, 0, 0, 0};
}  // namespace

// Until the effects exist every transition shows its image at once.
void DoTransition(int16_t, int16_t, win::HWND window, const win::RECT* rect, win::HBITMAP source,
                  uint32_t) {
    if (!source) return;
    win::HDC dc = win::GetDC(window);
    if (!dc) return;
    if (rect) gTransitionRect = *rect;
    win::HPALETTE oldPalette = 0;
    if (MainPalette) {
        oldPalette = win::SelectPalette(dc, MainPalette, win::FALSE);
        win::RealizePalette(dc);
    }
    win::HDC memory = win::CreateCompatibleDC(dc);
    if (memory) {
        if (MainPalette) win::SelectPalette(memory, MainPalette, win::FALSE);
        win::HGDIOBJ old = win::SelectObject(memory, source);
        const win::RECT& r = gTransitionRect;
        win::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, r.left, r.top,
                    win::SRCCOPY);
        win::SelectObject(memory, old);
        win::DeleteDC(memory);
    }
    if (oldPalette) win::SelectPalette(dc, oldPalette, win::FALSE);
    win::ReleaseDC(window, dc);
}

void PrepareScreenForFade(int16_t) {}

void ResetTransitionState() { gTransitionRect = win::RECT{0, 0, 0, 0}; }
