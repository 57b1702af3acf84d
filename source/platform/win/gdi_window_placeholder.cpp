// Stands in for the window core until it lands: every non-zero id is a
// window of 640 x 480. Weak, so the real ones win.
#include "gdi_window_bridge.h"

namespace win {

__attribute__((weak)) BOOL IsWindow(HWND hwnd) { return hwnd != 0; }

__attribute__((weak)) BOOL GetClientRect(HWND hwnd, RECT* out) {
    if (!hwnd || !out) return FALSE;
    *out = RECT{0, 0, 640, 480};
    return TRUE;
}

}  // namespace win
