#include "modules/module_cache.h"

ResourceRecord gNewZEBRes = {};

void FlushZEBCache(int freeLibraries) {}
void CloseZEBs(int) {}

// No module file is read until the module loader lands.
int MakeZEBResource() { return 1; }

// No module is loaded yet, so none takes a message.
int ZEBEventFilter(win::HWND, win::UINT, win::WPARAM, win::LPARAM) { return 0; }
int SendZEBMessage(uint16_t, int, int) { return 0; }
int QueryZEBsBusy() { return 0; }
void NotifyZEBs(int) {}
