#include "modules/module_cache.h"

#include "objects/button_stepping.h"

ResourceRecord gNewZEBRes = {};

void FlushZEBCache(int freeLibraries) {}
void CloseZEBs(int) {}

// No module file is read until the module loader lands.
int MakeZEBResource() { return 1; }

// No module is loaded yet, so only button stepping sees the events.
int ZEBEventFilter(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return ButtonStepKey(window, message, wParam, lParam);
}
int SendZEBMessage(uint16_t, int, int) { return 0; }
int QueryZEBsBusy() { return 0; }
void NotifyZEBs(int message) { StopButtonStepping(message); }
