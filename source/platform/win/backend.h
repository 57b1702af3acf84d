// The boundary between the window core and the world outside: a backend
// turns outside input into messages (through the input calls below) and
// shows window surfaces. The headless backend has no outside world; the
// desktop backend (*_sdl.cpp) puts the player window on the screen.
#pragma once

#include "win_types.h"

namespace win::backend {

struct Backend {
    // Waits at most timeoutMs for outside input and turns it into messages
    // (moving the clock on with real time where there is one). Answers false
    // when no input can ever come, so that loops waiting for it end.
    bool (*waitForInput)(DWORD timeoutMs);
    // A window appeared, moved, changed size, was hidden or destroyed.
    void (*windowChanged)(HWND hwnd);
    // The window's contents were painted and may be shown.
    void (*windowPainted)(HWND hwnd);
};

// The headless backend is current until another is set; null restores it.
void SetBackend(const Backend* backend);
const Backend& Current();

}  // namespace win::backend

namespace win::input {

// Outside mouse input at a screen point: goes to the capture window, else
// to the window under the point, as a client-coordinate mouse message
// (a double click on a CS_DBLCLKS class becomes WM_xBUTTONDBLCLK).
// msg is one of WM_MOUSEMOVE, WM_LBUTTONDOWN ... WM_MBUTTONUP.
void Mouse(UINT msg, int screenX, int screenY);
// Outside key input (WM_KEYDOWN or WM_KEYUP) for the focus window, else the
// active window; keeps the key state that GetKeyState answers.
void Key(UINT msg, int vk);
// A typed character for the focus window.
void Char(unsigned char c);

}  // namespace win::input
