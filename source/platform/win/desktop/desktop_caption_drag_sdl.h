// Windows drawn without the desktop's frame (the floating palettes) are
// moved by the caption they draw themselves: the window manager drags an
// SDL window wherever the window answers WM_NCHITTEST with HTCAPTION.
#pragma once

#include <SDL.h>

#include "platform/win/win_types.h"

namespace win::desktop {

// Asks hwnd where the point of the SDL window (its client coordinates) lies.
SDL_HitTestResult CaptionHitTest(SDL_Window* sdl, const SDL_Point* point, void* hwnd);
// Lets the window manager move the SDL window of hwnd by its caption.
void AllowCaptionDrag(SDL_Window* sdl, HWND hwnd);

}  // namespace win::desktop
