/*
 * Forwards each clock and wait call to whichever backend is current at that moment. The work and
 * inputOver hooks may be unset: then no work is charged and input never counts as over.
 */
#include "platform/win/system/clock.h"

#include "platform/win/backend.h"

namespace win {

DWORD GetTickCount() { return backend::Current().now(); }

void GetLocalTime(SYSTEMTIME* out) {
    if (out) backend::Current().localTime(out);
}

BOOL PlatformWait(WaitKind kind, DWORD ms) { return backend::Current().wait(kind, ms) ? TRUE : FALSE; }

DWORD WaitTick() {
    PlatformWait(WaitKind::Time, 1);
    return GetTickCount();
}

void ChargeWork(DWORD ms) {
    if (auto work = backend::Current().work) work(ms);
}

bool InputOver() {
    auto over = backend::Current().inputOver;
    return over && over();
}

}  // namespace win
