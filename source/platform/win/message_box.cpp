#include "window.h"

namespace win {

// Headless: nobody to ask; the first button answers.
int MessageBox(HWND, const char*, const char*, UINT type) {
    return (type & 0x0F) == MB_YESNO ? IDYES : IDOK;
}

}  // namespace win
