// The automatic timers of the shown card. Filled by the timer code; until
// then no card has timers.
#pragma once

// Rebuilds the timer table for the current card.
void CollectTimers();

#include "platform/win/win_types.h"

void TimerTick(win::HWND window);
