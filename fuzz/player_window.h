// The handle table and a plain player window for fuzz targets that draw.
#pragma once

#include <cstdlib>

#include "host/handles.h"
#include "host/player_globals.h"
#include "platform/win/windows/window.h"

namespace fuzz {

inline win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

inline void MakePlayerWindow(const char* className, int width, int height) {
    InitHandles();
    // The handle table goes before the memory registry's own statics do.
    std::atexit(DisposeAllHandles);
    win::WNDCLASS wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = className;
    win::RegisterClass(&wc);
    gPlayerWindow = win::CreateWindowEx(0, className, "", win::WS_POPUP, 0, 0, width, height, 0, 0, 0, nullptr);
}

}  // namespace fuzz
