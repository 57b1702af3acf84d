// Stacking on the desktop: the SDL windows follow the window system's
// z-order. A disabled window that covers the whole screen is the
// presentation's backdrop: a desktop-type window that the window manager
// keeps below the others; popups of an open menu are SDL popup menus.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/desktop/desktop_sdl.h"
#include "platform/win/windows/window.h"
#include "platform/win/windows/window_internal.h"

namespace win::desktop {

namespace {

struct Stacking {
    std::vector<HWND> applied;  // back to front, as last put on the screen
};

Stacking& St() {
    static auto* s = new Stacking;
    return *s;
}

// The shown top-level windows, back to front.
std::vector<HWND> ShownOrder() {
    std::vector<HWND> order;
    for (HWND w = GetTopWindow(0); w; w = GetWindow(w, GW_HWNDNEXT))
        if (SdlWindowOf(w)) order.insert(order.begin(), w);
    return order;
}

}  // namespace

bool IsBackdrop(HWND hwnd) {
    const detail::Window* w = detail::Find(hwnd);
    if (!w || (w->style & WS_CHILD) || !(w->style & WS_DISABLED) || (w->style & WS_CAPTION) == WS_CAPTION) return false;
    RECT r;
    GetWindowRect(hwnd, &r);
    return r.left <= 0 && r.top <= 0 && r.right >= GetSystemMetrics(SM_CXSCREEN) &&
           r.bottom >= GetSystemMetrics(SM_CYSCREEN);
}

SDL_Window* MakeSdlWindow(HWND hwnd, const char* title, int x, int y, int width, int height, Uint32 flags) {
    if (IsMenuPopup(hwnd)) {
        flags &= ~Uint32(SDL_WINDOW_UTILITY);
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
        return SDL_CreateWindow(title, x, y, width, height, flags);
    }
    if (!IsBackdrop(hwnd)) return SDL_CreateWindow(title, x, y, width, height, flags);
    // The window type is taken when the window is made.
    const char* was = SDL_GetHint(SDL_HINT_X11_WINDOW_TYPE);
    const std::string before = was ? was : "";
    SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_DESKTOP");
    SDL_Window* sdl = SDL_CreateWindow(title, x, y, width, height, flags | SDL_WINDOW_SKIP_TASKBAR);
    if (was)
        SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, before.c_str());
    else
        SDL_ResetHint(SDL_HINT_X11_WINDOW_TYPE);
    return sdl;
}

void Restack() {
    std::vector<HWND> order = ShownOrder();
    std::vector<HWND>& applied = St().applied;
    if (order == applied) return;
    size_t same = 0;
    while (same < order.size() && same < applied.size() && order[same] == applied[same]) ++same;
    // Windows made since the last time come in front of the others already.
    if (same < applied.size())
        for (size_t i = same; i < order.size(); ++i) SDL_RaiseWindow(SdlWindowOf(order[i]));
    applied = std::move(order);
}

void RaiseShownWindows() {
    St().applied = ShownOrder();
    for (HWND w : St().applied) SDL_RaiseWindow(SdlWindowOf(w));
}

void ForgetStacking() { St().applied.clear(); }

}  // namespace win::desktop
