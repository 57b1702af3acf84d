// The display's modes on the desktop: SDL's modes of the first display,
// from index 0. Only the X11 driver can switch (Wayland's compositor keeps
// its own mode): elsewhere none is listed. A chosen mode holds through a
// full-screen SDL window of that mode, kept behind the player's windows
// while the desktop runs; when that window goes, SDL gives the display its
// own mode back.
#include <string>

#include "platform/win/backend.h"
#include "platform/win/desktop/desktop_sdl.h"
#include "platform/win/drawing/system_look.h"

namespace win::desktop {

namespace {

SDL_Window* gModeHolder = nullptr;

bool CanSwitch() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string(driver) == "x11";
}

int DepthOf(Uint32 format) {
    const int bits = SDL_BITSPERPIXEL(format);
    return bits > 16 ? 32 : bits > 8 ? 16 : 8;
}

// The SDL mode at index, with its depth as the player counts it.
bool ModeAt(int index, SDL_DisplayMode* mode) {
    return CanSwitch() && index >= 0 && index < SDL_GetNumDisplayModes(0) && SDL_GetDisplayMode(0, index, mode) == 0;
}

void FillWithDesktopColour(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    const COLORREF c = GetSysColor(COLOR_BACKGROUND);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, GetRValue(c), GetGValue(c), GetBValue(c)));
    SDL_UpdateWindowSurface(window);
}

}  // namespace

bool DisplayMode(int index, backend::ScreenMode* out) {
    SDL_DisplayMode m;
    if (!ModeAt(index, &m)) return false;
    *out = backend::ScreenMode{m.w, m.h, DepthOf(m.format), m.refresh_rate};
    return true;
}

bool SetDisplayMode(const backend::ScreenMode& mode) {
    SDL_DisplayMode m{};
    int i = 0;
    for (; ModeAt(i, &m); ++i)
        if (m.w == mode.width && m.h == mode.height && DepthOf(m.format) == mode.depth &&
            (mode.frequency == 0 || m.refresh_rate == mode.frequency))
            break;
    if (!ModeAt(i, &m)) return false;
    // The mode must hold while the player's own windows have the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!gModeHolder)
        gModeHolder =
            SDL_CreateWindow("", 0, 0, m.w, m.h, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
    bool held = gModeHolder && SDL_SetWindowDisplayMode(gModeHolder, &m) == 0 &&
                SDL_SetWindowFullscreen(gModeHolder, SDL_WINDOW_FULLSCREEN) == 0;
    if (held) {
        SDL_ShowWindow(gModeHolder);
        SDL_DisplayMode now{};
        held = SDL_GetCurrentDisplayMode(0, &now) == 0 && now.w == m.w && now.h == m.h;
    }
    if (!held) {
        ReleaseDisplayMode();
        return false;
    }
    FillWithDesktopColour(gModeHolder);
    RaiseShownWindows();
    return true;
}

void ReleaseDisplayMode() {
    if (gModeHolder) SDL_DestroyWindow(gModeHolder);
    gModeHolder = nullptr;
}

SDL_Window* DisplayModeHolder() { return gModeHolder; }

}  // namespace win::desktop
