#include "platform/help/win_help.h"

namespace win {

// There is no help viewer: no file is ever open, so every request is done.
BOOL WinHelp(HWND, const char*, UINT, UINT_PTR) { return TRUE; }

}  // namespace win
