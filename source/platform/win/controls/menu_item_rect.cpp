// Where an item of a window's menu bar lies on the screen.
#include <string>

#include "platform/win/controls/menus.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/windows/window.h"

namespace win {

namespace {

// The item's text as the bar shows it: "&&" is one ampersand, a single one
// only marks the mnemonic; the shortcut after a tab is not shown.
std::string ShownText(HMENU menu, UINT position) {
    char text[256];
    const int n = GetMenuString(menu, position, text, sizeof text, MF_BYPOSITION);
    std::string shown;
    for (int i = 0; i < n && text[i] != '\t'; ++i) {
        if (text[i] == '&' && i + 1 < n && text[i + 1] != '&') continue;
        if (text[i] == '&') ++i;
        shown += text[i];
    }
    return shown;
}

}  // namespace

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, RECT* out) {
    if (!out) return FALSE;
    *out = RECT{};
    if (!menu || GetMenu(hwnd) != menu || int(position) >= GetMenuItemCount(menu)) return FALSE;
    POINT client{0, 0};
    if (!ClientToScreen(hwnd, &client)) return FALSE;
    NONCLIENTMETRICS metrics;
    if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return FALSE;
    HDC dc = GetDC(hwnd);
    if (!dc) return FALSE;
    HFONT font = CreateFontIndirect(&metrics.lfMenuFont);
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    LONG left = client.x;
    LONG width = 0;
    for (UINT i = 0; i <= position; ++i) {
        left += width;
        const std::string text = ShownText(menu, i);
        SIZE size{};
        GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
        width = size.cx + 2 * tm.tmMaxCharWidth;
    }
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
    ReleaseDC(hwnd, dc);
    *out = RECT{left, client.y - GetSystemMetrics(SM_CYMENU), left + width, client.y};
    return TRUE;
}

}  // namespace win
