// The Windows-on-Windows calls through which the camera modules hand their
// 16-bit buffers: here a buffer is a global memory block named by its
// 32-bit id, and a 16-bit handle is the 32-bit one itself.
#pragma once

#include "platform/win/win_types.h"

namespace win {

constexpr int WOW_TYPE_HWND = 0;

// The block's data, locked; null when the block is unknown or smaller than
// size bytes.
void* WOWGetVDMPointerFix(DWORD vp, DWORD size, BOOL protectedMode);
void WOWGetVDMPointerUnfix(DWORD vp);
DWORD WOWHandle16(DWORD handle, int type);

}  // namespace win
