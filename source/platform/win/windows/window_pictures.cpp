// Pictures of windows as they are shown: one window's client area with its
// children, and the whole screen with every visible top-level window, frame
// and caption included, stacked as they are.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/controls/menus.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/windows/mdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/windows/window_internal.h"

namespace win {

namespace {

// Draws the shown children of parent over picture (a memory DC in the
// coordinates of top's client area), the backmost first; a child that
// answers WM_PRINTCLIENT draws itself, another gives its surface.
void DrawShownChildren(HWND parent, HWND top, HDC picture, POINT topOrigin) {
    detail::Window* p = detail::Find(parent);
    if (!p) return;
    const std::vector<HWND> kids = p->children;
    // Children show only within their parent's client area.
    RECT area;
    GetClientRect(parent, &area);
    POINT areaAt{0, 0};
    MapWindowPoints(parent, top, &areaAt, 1);
    const int saved = SaveDC(picture);
    IntersectClipRect(picture, topOrigin.x + areaAt.x, topOrigin.y + areaAt.y, topOrigin.x + areaAt.x + area.right,
                      topOrigin.y + areaAt.y + area.bottom);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        detail::Window* c = detail::Find(*it);
        if (!c || !(c->style & WS_VISIBLE) || !(c->style & WS_CHILD)) continue;
        RECT client;
        GetClientRect(*it, &client);
        POINT at{0, 0};
        MapWindowPoints(*it, top, &at, 1);
        if (detail::HasCaptionFrame(*it)) {
            // The frame's screen place, moved to where top's client lies in the picture.
            POINT topScreen{0, 0};
            ClientToScreen(top, &topScreen);
            detail::DrawNonClientArea(*it, picture, POINT{topOrigin.x - topScreen.x, topOrigin.y - topScreen.y});
        }
        HDC own = GetDC(*it);
        HDC memory = CreateCompatibleDC(own);
        HBITMAP bitmap = CreateCompatibleBitmap(own, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (!SendMessage(*it, WM_PRINTCLIENT, WPARAM(memory), 0))
            BitBlt(memory, 0, 0, client.right, client.bottom, own, 0, 0, SRCCOPY);
        BitBlt(picture, topOrigin.x + at.x, topOrigin.y + at.y, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(*it, own);
        DrawShownChildren(*it, top, picture, topOrigin);
    }
    RestoreDC(picture, saved);
}

// The client area of hwnd with its shown children, drawn into picture with
// the client's top left at origin.
void DrawClientAsShown(HWND hwnd, HDC picture, POINT origin) {
    RECT client;
    GetClientRect(hwnd, &client);
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    BitBlt(picture, origin.x, origin.y, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, dc);
    DrawShownChildren(hwnd, hwnd, picture, origin);
}

void Fill(HDC dc, const RECT& r, int sysColor) {
    HBRUSH b = CreateSolidBrush(GetSysColor(sysColor));
    FillRect(dc, &r, b);
    DeleteObject(b);
}

}  // namespace

bool detail::HasCaptionFrame(HWND hwnd) {
    detail::Window* w = detail::Find(hwnd);
    return w && (w->style & WS_CHILD) && (w->style & WS_CAPTION) == WS_CAPTION;
}

// The frame, caption and menu bar of a window, in the system's look, with
// the window's top left at its screen place moved by shift in dc. A child's
// caption shows active while it is the active child of the active frame.
void detail::DrawNonClientArea(HWND hwnd, HDC dc, POINT shift) {
    detail::Window* w = detail::Find(hwnd);
    if (!w) return;
    const bool child = (w->style & WS_CHILD) != 0;
    RECT outer, in;
    GetWindowRect(hwnd, &outer);
    OffsetRect(&outer, shift.x, shift.y);
    detail::NonClientInsets(w->style, w->exStyle, w->menu != 0, child, &in);
    if (in.left == 0 && in.top == 0 && in.right == 0 && in.bottom == 0) return;
    Fill(dc, outer, COLOR_BTNFACE);
    HBRUSH edge = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &outer, edge);
    DeleteObject(edge);
    const int frameX = in.left, frameY = in.bottom;
    int top = outer.top + frameY;
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        const int height = GetSystemMetrics(SM_CYCAPTION);
        RECT bar{outer.left + frameX, top, outer.right - frameX, top + height - 1};
        const bool active = child ? detail::IsActiveMDIChild(hwnd) : GetActiveWindow() == hwnd;
        Fill(dc, bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        NONCLIENTMETRICS m;
        SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
        HFONT font = CreateFontIndirect(&m.lfCaptionFont);
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        RECT text = bar;
        text.left += 4;
        if (w->style & WS_SYSMENU) text.right -= height;
        DrawText(dc, w->text.c_str(), int(w->text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, oldFont);
        DeleteObject(font);
        if (w->style & WS_SYSMENU) {
            // The close box: a raised button with its cross.
            RECT box{bar.right - height + 2, bar.top + 2, bar.right - 2, bar.bottom - 2};
            Fill(dc, box, COLOR_BTNFACE);
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            const int inset = 3;
            MoveToEx(dc, box.left + inset, box.top + inset, nullptr);
            LineTo(dc, box.right - inset, box.bottom - inset);
            MoveToEx(dc, box.right - inset - 1, box.top + inset, nullptr);
            LineTo(dc, box.left + inset - 1, box.bottom - inset);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        top += height;
    }
    if (w->menu && !child) {
        RECT strip{outer.left + frameX, top, outer.right - frameX, top + GetSystemMetrics(SM_CYMENU)};
        DrawMenuBarStrip(hwnd, dc, strip);
    }
}

BOOL WriteWindowPng(HWND hwnd, const char* hostPath) {
    detail::Window* w = detail::Find(hwnd);
    if (!hostPath || !w || hwnd == GetDesktopWindow()) return FALSE;
    HDC dc = GetDC(hwnd);
    if (!dc) return FALSE;
    bool written;
    if (w->children.empty()) {
        written = WritePng(dc, hostPath);
    } else {
        RECT client;
        GetClientRect(hwnd, &client);
        HDC picture = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
        HGDIOBJ old = SelectObject(picture, bitmap);
        DrawClientAsShown(hwnd, picture, POINT{0, 0});
        written = WritePng(picture, hostPath);
        SelectObject(picture, old);
        DeleteObject(bitmap);
        DeleteDC(picture);
    }
    ReleaseDC(hwnd, dc);
    return written ? TRUE : FALSE;
}

BOOL DrawScreenAsShown(HDC picture, bool screenHeld) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    if (screenHeld) {
        // What is drawn on the screen itself shows above every window.
        HDC screen = GetDC(0);
        if (!screen) return FALSE;
        BitBlt(picture, 0, 0, width, height, screen, 0, 0, SRCCOPY);
        ReleaseDC(0, screen);
        return TRUE;
    }
    Fill(picture, RECT{0, 0, width, height}, COLOR_BACKGROUND);
    std::vector<HWND> order;
    for (HWND w = GetTopWindow(0); w; w = GetWindow(w, GW_HWNDNEXT)) order.push_back(w);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (!IsWindowVisible(*it)) continue;
        detail::DrawNonClientArea(*it, picture, POINT{0, 0});
        POINT origin{0, 0};
        ClientToScreen(*it, &origin);
        DrawClientAsShown(*it, picture, origin);
    }
    return TRUE;
}

BOOL WriteScreenPng(const char* hostPath, bool screenHeld) {
    if (!hostPath) return FALSE;
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // A device picture of the screen's depth, made through the desktop
    // window's DC (the screen's own DC would take the windows' picture).
    HDC display = GetDC(GetDesktopWindow());
    HDC picture = CreateCompatibleDC(display);
    HBITMAP bitmap = CreateCompatibleBitmap(display, width, height);
    HGDIOBJ old = SelectObject(picture, bitmap);
    bool written = DrawScreenAsShown(picture, screenHeld) && WritePng(picture, hostPath);
    SelectObject(picture, old);
    DeleteObject(bitmap);
    DeleteDC(picture);
    ReleaseDC(GetDesktopWindow(), display);
    return written ? TRUE : FALSE;
}

}  // namespace win
