/*
 * Hands out a global memory block by locking it; each successful fix needs an unfix to release the
 * lock.
 */
#include "platform/camera/wow16.h"

#include "platform/win/system/memory.h"

namespace win {

void* WOWGetVDMPointerFix(DWORD vp, DWORD size, BOOL) {
    if (!vp || GlobalSize(HGLOBAL(vp)) < size) return nullptr;
    return GlobalLock(HGLOBAL(vp));
}

void WOWGetVDMPointerUnfix(DWORD vp) { GlobalUnlock(HGLOBAL(vp)); }

DWORD WOWHandle16(DWORD handle, int) { return handle; }

}  // namespace win
