/*
 * Answers SDL's hit test with the window's own WM_NCHITTEST reply. The handle itself travels as
 * the callback's data, so IsWindow can turn away one whose window is gone.
 */
#include "platform/win/desktop/desktop_caption_drag_sdl.h"

#include <cstdint>

#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace win::desktop {

SDL_HitTestResult CaptionHitTest(SDL_Window*, const SDL_Point* point, void* data) {
    const HWND hwnd = HWND(reinterpret_cast<uintptr_t>(data));
    if (!point || !IsWindow(hwnd)) return SDL_HITTEST_NORMAL;
    POINT p{point->x, point->y};
    ClientToScreen(hwnd, &p);
    // WORD keeps the low 16 bits, so a negative screen coordinate survives: -5 travels as 0xFFFB.
    const LRESULT hit = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(WORD(p.x), WORD(p.y)));
    return hit == HTCAPTION ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

void AllowCaptionDrag(SDL_Window* sdl, HWND hwnd) {
    // Where the driver cannot, the window just stays where it is put.
    if (sdl) SDL_SetWindowHitTest(sdl, CaptionHitTest, reinterpret_cast<void*>(uintptr_t(hwnd)));
}

}  // namespace win::desktop
