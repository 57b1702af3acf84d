// The window device context, from the drawing half of the platform; paint
// and the dialogs of the window core use only these two calls.
#pragma once

#include "platform/win/win_types.h"

namespace win {

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

}  // namespace win
