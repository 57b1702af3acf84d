// The one clock and the one wait of the system, both from the backend.
// Headless the clock is simulated: it starts at 0 and moves only when the
// program waits (or a test moves it), jumping to the next due timer or the
// wait's end, so a run repeats exactly. On the desktop it is the real clock.
#pragma once

#include "platform/win/win_types.h"

namespace win {

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;      // 1..12
    WORD wDayOfWeek = 0;  // 0 is Sunday
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// Milliseconds since start.
DWORD GetTickCount();
void GetLocalTime(SYSTEMTIME* out);

enum class WaitKind {
    // A loop with nothing to do (GetMessage, a modal or dialog loop) waits
    // up to ms for outside input or its next timer. Headless the clock runs
    // on only towards what the headless user will do; FALSE means nothing
    // can ever come, so that the loop ends.
    Input,
    // A busy wait (StackLogo WAIT, a transition, a wait on the tick count)
    // lets ms pass; nothing is dispatched. Headless the clock jumps by ms.
    Time,
};

// Every wait in the system goes through here.
BOOL PlatformWait(WaitKind kind, DWORD ms);
// One step of a busy wait on the tick count (1 ms); answers the tick count
// after it.
DWORD WaitTick();
// The program has worked about ms without waiting. Headless the simulated
// clock moves on by it, so that what falls due meanwhile (the event
// script's next key) comes; on the desktop the clock runs by itself.
void ChargeWork(DWORD ms);
// Whether every input the user will ever give has come: headless, the
// event script has played its last command and used up its time. A loop
// that only the user could end then ends by itself. Never on the desktop,
// nor headless without a script.
bool InputOver();

namespace testing {
// Move the headless clock (its timers fire on the way).
void AdvanceClock(DWORD ms);
void SetClock(DWORD ms);
}  // namespace testing

}  // namespace win
