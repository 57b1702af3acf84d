// Inner workings of the desktop backend (desktop*_sdl.cpp) that its tests
// and benchmark look at; the system's code never includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/win/backend.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/win_types.h"

namespace win::desktop {

// The SDL window that shows a top-level window, null while it has none.
SDL_Window* SdlWindowOf(HWND hwnd);
// The SDL window that shows the screen's own surface over the whole display
// while a DC on the screen is held and drawn on; null otherwise.
SDL_Window* ScreenWindow();

// A cursor file's first image as 0xAARRGGBB pixels, row by row from the
// top; pixels the cursor inverts come out black. False when the data is not
// a cursor or icon file whose parts all lie inside it.
struct CursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint32_t> argb;
};
bool DecodeCursor(const uint8_t* data, size_t size, CursorImage* out);

// Clipboard text between the system's form (code page 1252, CR LF) and
// the desktop's (UTF-8, LF). Characters outside the code page become '?'.
std::string ClipboardToUtf8(const std::string& text);
std::string ClipboardFromUtf8(const std::string& utf8);

}  // namespace win::desktop

namespace win::desktop {

// Between the files of the backend.
void CursorChanged(HCURSOR cursor, bool shown);
void FreeCursors();

// ---- The frame (desktop_frame_sdl.cpp) ----
// The SDL flags of a shown top-level window: made hidden, so that its frame
// is set before the window manager first sees it.
Uint32 FrameFlags(HWND hwnd);
// Gives the new SDL window its frame and shows it.
void FrameMade(HWND hwnd, SDL_Window* sdl);
// A minimized window keeps its SDL window, minimized with it; false when
// the window is not minimized.
bool FollowMinimized(HWND hwnd, SDL_Window* sdl);
// SDL's word on a top-level window's frame (minimized, restored, focus);
// true when it was one of those.
bool FrameEvent(HWND hwnd, const SDL_WindowEvent& e);
// The active window takes the keys on the desktop too: at each wait, when
// the system's active window changed, its SDL window is raised and given
// the keyboard.
void FollowActive(HWND active);
void ForgetFrames();

// ---- X11 (desktop_x11_sdl.cpp); nothing elsewhere ----
struct FrameHints {
    bool caption = false, close = false, minimize = false, maximize = false, resize = false, dialog = false;
};
void SetFrameHints(SDL_Window* sdl, const FrameHints& hints);
// Whether a window manager runs on the display (true off X11).
bool WindowManagerRuns();
// The keyboard to this shown window, as a window manager would give it.
void TakeKeys(SDL_Window* sdl);
// Sleeps until the display has something to say or timeoutMs pass. SDL's
// own wait is not used: it wakes itself by sending an event to one of our
// windows over a second connection, and a window destroyed meanwhile made
// the server answer BadWindow, which ends the program.
void WaitForInput(int timeoutMs);
void ForgetDisplay();

// The menu bar (desktop_menu_sdl.cpp): the strip's height above the client
// area of the window's SDL window (0 without a menu), the screen point of
// that window's top left corner, and the strip drawn into the top rows of a
// client area's frame (height grows by the strip).
int MenuStripHeight(HWND hwnd);
POINT ShownOrigin(HWND hwnd);
void AddMenuStrip(HWND hwnd, std::vector<uint32_t>* frame, int width, int* height);
bool IsMenuPopup(HWND hwnd);
// A 32-bit section of rows from the top, selected into memory (which
// deletes it); its bits, or null when it cannot be made.
const uint8_t* TopDownSection(MemoryDC& memory, int width, int height);

// Stacking (desktop_stacking_sdl.cpp): the SDL window made for a window as
// its kind asks (a menu's popup, the presentation's backdrop); the SDL
// windows put in the window system's order after it changed, or all raised
// in that order; the order forgotten when the backend stops.
SDL_Window* MakeSdlWindow(HWND hwnd, const char* title, int x, int y, int width, int height, Uint32 flags);
bool IsBackdrop(HWND hwnd);
void Restack();
void RaiseShownWindows();
void ForgetStacking();

// Display modes (desktop_display_sdl.cpp): the display's listed modes, the
// change to one (held by a full-screen window of that mode) and the return
// to the display's own mode; the window that holds it, null when none does.
bool DisplayMode(int index, backend::ScreenMode* out);
bool SetDisplayMode(const backend::ScreenMode& mode);
void ReleaseDisplayMode();
SDL_Window* DisplayModeHolder();

}  // namespace win::desktop
