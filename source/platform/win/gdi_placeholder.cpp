// Stands in for the drawing half until it lands: no device contexts yet.
#include "window_dc.h"

namespace win {

__attribute__((weak)) HDC GetDC(HWND) { return 0; }
__attribute__((weak)) int ReleaseDC(HWND, HDC) { return 0; }

}  // namespace win
