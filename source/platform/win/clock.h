// The system clock in milliseconds. Headless it moves only when a test moves
// it, so that everything that counts ticks is deterministic.
#pragma once

#include "win_types.h"

namespace win {

DWORD GetTickCount();

namespace testing {
void AdvanceClock(DWORD ms);
void SetClock(DWORD ms);
// Called after every change of the clock with the new time (the window core
// fires its due timers from here).
void SetClockListener(void (*listener)(DWORD now));
}  // namespace testing

}  // namespace win
