// Printing and print to video.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// Waits seconds x 60 ticks, less when an Escape key press is waiting (it is
// taken from the queue); other key presses met on the way are dropped.
void WaitTicksOrEscape(int32_t seconds);
// The File menu's printing commands.
void DoPageSetup(win::HWND window);
void PrintCards(win::HWND window);
void PrintTextField(win::HWND window);
void PrintToVideo(win::HWND window);
// A packed DIB of the card as shown; 1 when one was made.
int RenderCardToDIB(Handle card, win::HGLOBAL* dib);
