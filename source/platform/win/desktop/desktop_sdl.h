// Inner workings of the desktop backend (desktop*_sdl.cpp) that its tests
// and benchmark look at; the system's code never includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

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

}  // namespace win::desktop
