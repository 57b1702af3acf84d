#include "host/main_handler.h"

#include "host/standalone_shell.h"
#include "platform/win/window.h"

int HandlePlayerMessage(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_CREATE) OnPlayerCreate(window, lParam);
    return 0;
}
