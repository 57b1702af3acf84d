// The transition engine: brings a finished offscreen image to the window.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// Runs one transition from source to the window; rect is in window
// coordinates (none keeps the previous one).
void DoTransition(int16_t id, int16_t speed, win::HWND window, const win::RECT* rect,
                  win::HBITMAP source, uint32_t fade);
// Before a card is unpacked: the palette fades prepare the window at 8 bits.
void PrepareScreenForFade(int16_t id);
