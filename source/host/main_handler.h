// The player window's main message handler. Filled by the handler's code;
// until then every message goes on to the browser's procedure.
#pragma once

#include "platform/win/win_types.h"

// Nonzero when the message is consumed.
int HandlePlayerMessage(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
