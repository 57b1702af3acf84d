#include "clock.h"

namespace win {
namespace {
DWORD gNow = 0;
void (*gListener)(DWORD) = nullptr;

void Moved() {
    if (gListener) gListener(gNow);
}
}  // namespace

DWORD GetTickCount() { return gNow; }

namespace testing {
void AdvanceClock(DWORD ms) {
    gNow += ms;  // wraps after 49.7 days, as the system's count does
    Moved();
}

void SetClock(DWORD ms) {
    gNow = ms;
    Moved();
}

void SetClockListener(void (*listener)(DWORD)) { gListener = listener; }
}  // namespace testing

}  // namespace win
