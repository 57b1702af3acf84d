#include "host/background_window.h"

uint16_t gBackgroundMode = 0;
uint16_t gBackgroundFlags = 0;
uint16_t gBackgroundValue = 0;

// Nothing makes the background window yet, so there is nothing to show.
void ApplyBackgroundSettings(uint16_t*, uint16_t, uint16_t*, uint16_t, uint16_t*, uint16_t) {}
void HideBackgroundOnSize(win::HWND, win::WPARAM, Handle) {}
win::LRESULT RaiseBackgroundOnActivate(win::HWND, win::UINT, win::WPARAM, win::LPARAM, Handle) { return 0; }
win::HWND GetBackgroundWindow() { return 0; }
