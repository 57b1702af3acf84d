// The colour palette window.
#pragma once

#include "platform/win/win_types.h"

// The colour-picked flag, cleared.
int TakeColorPicked();
// Nonzero when the colour window took the message.
int ColorWindowMsgHook(const win::MSG* message);
// The colour window; 0 while it is not open.
win::HWND GetColorWindow();
