// The menu bar of a top-level window: drawn in the window's non-client strip.
#include "platform/win/controls/menus.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/system_look.h"

namespace win {

void DrawMenuBarStrip(HWND hwnd, HDC dc, const RECT& strip) {
    HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_MENU));
    FillRect(dc, &strip, b);
    DeleteObject(b);
}

}  // namespace win
