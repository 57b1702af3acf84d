// The two window-core calls that window DCs need, until the window core's
// header brings them.
#pragma once

#include "win_types.h"

namespace win {

BOOL IsWindow(HWND hwnd);
BOOL GetClientRect(HWND hwnd, RECT* out);

}  // namespace win
