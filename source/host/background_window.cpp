#include "host/background_window.h"
#include "host/host_state.h"

#include "host/player_shell.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

uint16_t gBackgroundMode = 0;
uint16_t gBackgroundFlags = 0;
uint16_t gBackgroundValue = 0;

namespace {

constexpr int kBackgroundClassName = kStrBackgroundClass;
win::HWND gBackgroundWindow = 0;

// Painted by the presentation code; until then the class's white shows.
win::LRESULT BackgroundWndProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_DESTROY && window == gBackgroundWindow) gBackgroundWindow = 0;
    return win::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

win::HWND CreateBackgroundWindow(win::HINSTANCE module, int alreadyRegistered) {
    char className[64];
    if (!win::LoadString(module, kBackgroundClassName, className, sizeof className)) return 0;
    if (!alreadyRegistered) {
        win::WNDCLASS wc;
        wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
        wc.lpfnWndProc = BackgroundWndProc;
        wc.hInstance = module;
        wc.hbrBackground = win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH));
        wc.lpszClassName = className;
        if (!win::RegisterClass(&wc)) {
            AlertRegisterClass(module, className);
            return 0;
        }
    }
    gBackgroundWindow =
        win::CreateWindowEx(0, className, "", win::WS_POPUP, 0, 0, win::GetSystemMetrics(win::SM_CXSCREEN),
                            win::GetSystemMetrics(win::SM_CYSCREEN), 0, 0, module, nullptr);
    if (gBackgroundWindow) win::EnableWindow(gBackgroundWindow, win::FALSE);
    return gBackgroundWindow;
}

win::HWND GetBackgroundWindow() { return gBackgroundWindow; }

// Nothing makes the background window yet, so there is nothing to show.
void ApplyBackgroundSettings(uint16_t*, uint16_t, uint16_t*, uint16_t, uint16_t*, uint16_t) {}
void HideBackgroundOnSize(win::HWND, win::WPARAM, Handle) {}
win::LRESULT RaiseBackgroundOnActivate(win::HWND, win::UINT, win::WPARAM, win::LPARAM, Handle) { return 0; }

void ResetBackgroundWindowState() { gBackgroundWindow = 0; }
