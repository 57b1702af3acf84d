// The presentation background: a full-screen window behind the player.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// The presentation settings shown now; ApplyBackgroundSettings compares the
// new ones with them and takes them.
extern uint16_t gBackgroundMode;
extern uint16_t gBackgroundFlags;
extern uint16_t gBackgroundValue;

void ApplyBackgroundSettings(uint16_t* mode, uint16_t newMode, uint16_t* flags, uint16_t newFlags, uint16_t* value,
                             uint16_t newValue);

// The presentation background window, 0 while there is none.
win::HWND GetBackgroundWindow();

// The background window follows the player window's size and activation.
void HideBackgroundOnSize(win::HWND window, win::WPARAM sizeType, Handle stackHeader);
win::LRESULT RaiseBackgroundOnActivate(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                                       Handle stackHeader);
// The full-screen background window, disabled so that it never takes input;
// its class is registered unless already registered. 0 on failure.
win::HWND CreateBackgroundWindow(win::HINSTANCE module, int alreadyRegistered);
