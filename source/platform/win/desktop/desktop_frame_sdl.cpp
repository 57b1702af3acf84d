// The frames of the desktop's windows as their styles give them: a caption
// with the window's title, a close box for a system menu, a minimize box
// where the style has one (never on a dialog), no maximize box unless the
// style asks; dialogs framed as dialogs above their owners. The system's
// active window is the one that takes the keys, with or without a window
// manager, and minimizing goes both ways between the desktop and the
// system's window.
#include <strings.h>

#include "platform/win/desktop/desktop_sdl.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/windows/window_internal.h"

namespace win::desktop {

namespace {

HWND gFocused = 0;  // the window last given the keys

bool IsDialog(const detail::Window& w) { return w.owner && strcasecmp(w.className.c_str(), "#32770") == 0; }

}  // namespace

Uint32 FrameFlags(HWND hwnd) {
    const detail::Window* w = detail::Find(hwnd);
    if (!w) return SDL_WINDOW_HIDDEN;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if ((w->style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    // Owned windows stay off the task bar; the tool windows among them
    // (palettes) are utility windows, dialogs are dialogs.
    if (w->owner) flags |= SDL_WINDOW_SKIP_TASKBAR;
    if (w->owner && !IsDialog(*w)) flags |= SDL_WINDOW_UTILITY;
    if (w->exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    return flags;
}

void FrameMade(HWND hwnd, SDL_Window* sdl) {
    const detail::Window* w = detail::Find(hwnd);
    if (!w || !sdl) return;
    FrameHints hints;
    hints.dialog = IsDialog(*w);
    hints.caption = (w->style & WS_CAPTION) == WS_CAPTION;
    hints.close = hints.caption && (w->style & WS_SYSMENU);
    hints.minimize = hints.caption && !hints.dialog && (w->style & WS_MINIMIZEBOX);
    hints.maximize = hints.caption && !hints.dialog && (w->style & WS_MAXIMIZEBOX);
    hints.resize = (w->style & WS_THICKFRAME) != 0;
    SetFrameHints(sdl, hints);
    SDL_ShowWindow(sdl);
    if (w->style & WS_MINIMIZE) SDL_MinimizeWindow(sdl);
}

bool FollowMinimized(HWND hwnd, SDL_Window* sdl) {
    const detail::Window* w = detail::Find(hwnd);
    if (!w || !sdl) return false;
    const bool shownMinimized = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MINIMIZED) != 0;
    if (w->style & WS_MINIMIZE) {
        if (!shownMinimized) SDL_MinimizeWindow(sdl);
        return true;
    }
    if (shownMinimized) SDL_RestoreWindow(sdl);
    return false;
}

bool FrameEvent(HWND hwnd, const SDL_WindowEvent& e) {
    const detail::Window* w = detail::Find(hwnd);
    if (!w) return false;
    switch (e.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!(w->style & WS_MINIMIZE)) ShowWindow(hwnd, SW_MINIMIZE);
        return true;
    case SDL_WINDOWEVENT_RESTORED:
        if (w->style & WS_MINIMIZE) ShowWindow(hwnd, SW_RESTORE);
        return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // A window that takes no input now (the owner of a dialog) hands
        // the keys on to the active one at the next wait.
        if (IsWindowEnabled(hwnd)) {
            if (GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
            gFocused = hwnd;
        } else {
            gFocused = 0;
        }
        return true;
    default: return false;
    }
}

void FollowActive(HWND active) {
    while (active && (GetWindowLongPtr(active, GWL_STYLE) & WS_CHILD)) active = GetParent(active);
    if (!active || active == gFocused) return;
    SDL_Window* sdl = SdlWindowOf(active);
    if (!sdl || (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MINIMIZED)) return;
    gFocused = active;
    SDL_RaiseWindow(sdl);
    // With nobody to give the keys the window takes them itself, or they
    // go wherever the pointer happens to be.
    if (!WindowManagerRuns()) TakeKeys(sdl);
}

void ForgetFrames() {
    gFocused = 0;
    ForgetDisplay();
}

}  // namespace win::desktop
