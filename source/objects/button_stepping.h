// Button stepping: the keys walk through a list of named buttons.
#pragma once

#include "host/handles.h"

// The list of button names is copied.
void StartButtonStepping(Handle list);

#include "platform/win/win_types.h"
// 1 when stepping used the key.
int ButtonStepKey(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// Message 9 (the card is left) ends stepping; the message comes back.
int StopButtonStepping(int moduleMessage);
