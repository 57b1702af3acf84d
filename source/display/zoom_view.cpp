/*
 * Keeps one zoom factor and one card origin for the player window, together with a popup navigator
 * that shows the same part unmagnified. Menu, click, key and drag calls change this shared state,
 * and the painters and point conversions read it. A change of factor goes through ClampZoomOrigin,
 * CheckZoomMenu and ShowZoomNav, while a mere move of the origin goes through ClampZoomOrigin and
 * RepaintZoomViews. The factor must be set before the clamp and before any conversion, since they
 * divide or multiply by it.
 */
#include "display/zoom_view.h"

#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "host/main_handler.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/window_helpers.h"
#include "objects/field_editing.h"
#include "objects/tool_state.h"
#include "platform/win/controls/menus.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

constexpr win::DWORD kNavStyle = win::WS_POPUP | win::WS_VISIBLE | win::WS_BORDER;
// CS_OWNDC gives the navigator one DC that keeps its settings between uses, so a palette or clip
// region left selected would still be there at the next paint.
constexpr win::UINT kNavClassStyle = win::CS_VREDRAW | win::CS_HREDRAW | win::CS_OWNDC;

// Used as a divisor, so it must not become 0: FactorOfItem answers 0 for an unknown id, and
// SetZoomByMenu turns that away before storing.
int gZoomFactor = 1;
// In card pixels, not window pixels. It keeps its last value at 1x, where the window conversions
// ignore it.
win::POINT gZoomOrigin{0, 0};
int gZoomDragging = 0;
win::POINT gZoomLast{0, 0};
win::HWND gZoomNav = 0;

int IsZoomed() { return gZoomFactor != 1; }

// Left and top are 0, so right and bottom serve as width and height. If the call fails, all four
// stay 0.
win::RECT PlayerClient() {
    win::RECT r{0, 0, 0, 0};
    win::GetClientRect(gPlayerWindow, &r);
    return r;
}

// The whole client area again from the card, and the navigator at once.
void RepaintZoomViews() {
    const win::RECT client = PlayerClient();
    RefreshCardRect(gPlayerWindow, client.left, client.top, client.right, client.bottom);
    if (gZoomNav) {
        win::InvalidateRect(gZoomNav, nullptr, win::FALSE);
        win::UpdateWindow(gZoomNav);
    }
}

// The factor of a zoom menu item; 0 for another id.
int FactorOfItem(int menuId) {
    switch (menuId) {
    case kZoomMenu1x: return 1;
    case kZoomMenu2x: return 2;
    case kZoomMenu4x: return 4;
    case kZoomMenu8x: return 8;
    default: return 0;
    }
}

void PaintNav(win::HWND hwnd) {
    win::PAINTSTRUCT ps;
    win::HDC dc = win::BeginPaint(hwnd, &ps);
    // The update rect only decides whether to paint at all; the whole visible part is then drawn
    // again.
    const win::RECT& r = ps.rcPaint;
    if (r.right > r.left && r.bottom > r.top) {
        win::HPALETTE old = MainPalette ? SelectRealizePalette(dc, MainPalette, win::FALSE) : 0;
        if (win::HDC screen = GetScreenDC(dc)) {
            const win::RECT client = PlayerClient();
            const int caption = GetMiniCaptionHeight();
            // With a client area of 640 by 480, factor 4 and a caption of 12, the part is 160 wide
            // and 468 / 4 + 4 = 121 high, in card pixels.
            win::RECT part{gZoomOrigin.x, gZoomOrigin.y, gZoomOrigin.x + client.right / gZoomFactor,
                           gZoomOrigin.y + (client.bottom - caption) / gZoomFactor + 4};
            PaintZoomNavRect(screen, &part);
            ReleaseScreenDC(screen);
        }
        if (old) win::SelectPalette(dc, old, win::FALSE);
        DrawMiniCaption(hwnd);
    }
    win::EndPaint(hwnd, &ps);
}

// The navigator gives up the keys; the player, which owns it, takes them.
void GiveBackActivation(win::HWND hwnd) {
    // Nothing happens when some other window is active, so closing the navigator does not pull the
    // activation away from it.
    if (win::GetActiveWindow() == hwnd && win::IsWindow(gPlayerWindow)) win::SetActiveWindow(gPlayerWindow);
}

}  // namespace

int GetZoomFactor() { return gZoomFactor; }

void GetZoomOrigin(int* x, int* y) {
    if (x) *x = gZoomOrigin.x;
    if (y) *y = gZoomOrigin.y;
}

win::HWND GetZoomWindow() { return gZoomNav; }
int IsZoomDragging() { return gZoomDragging; }

void ZoomInAt(int x, int y) {
    DeactivateField();
    int item = kZoomMenu1x;
    switch (gZoomFactor) {
    case 1: item = kZoomMenu2x; break;
    case 2: item = kZoomMenu4x; break;
    case 4: item = kZoomMenu8x; break;
    default: item = kZoomMenu1x; break;
    }
    gZoomFactor = FactorOfItem(item);
    int width = 0, height = 0, depth = 0;
    GetScreenSize(&width, &height, &depth);
    // The visible part is width / factor wide, so half of it is taken off the point. On a 512 wide
    // card at the new factor 2, a click at x 300 gives 300 - 512 / 4 = 172, and card columns 172
    // to 427 show.
    gZoomOrigin = win::POINT{x - width / (2 * gZoomFactor), y - height / (2 * gZoomFactor)};
    ClampZoomOrigin();
    CheckZoomMenu(item);
    ShowZoomNav();
}

// The present top left point becomes the centre of the next step. On a 512 wide card going from 2x
// to 4x, an origin x of 200 becomes 200 - 64 = 136.
void ZoomStepAtOrigin() { ZoomInAt(gZoomOrigin.x, gZoomOrigin.y); }

void SetZoomByMenu(int menuId) {
    const int factor = FactorOfItem(menuId);
    if (!factor) return;
    DeactivateField();
    gZoomFactor = factor;
    // The origin is not centred here as in ZoomInAt: the last one is taken up again and only
    // brought inside the card for the new factor.
    ClampZoomOrigin();
    CheckZoomMenu(menuId);
    ShowZoomNav();
}

void CheckZoomMenu(int menuId) {
    win::HMENU menu = win::GetMenu(gPlayerWindow);
    if (!menu) return;
    // The loop relies on the four menu ids being consecutive.
    for (int id = kZoomMenu1x; id <= kZoomMenu8x; ++id) win::CheckMenuItem(menu, win::UINT(id), win::MF_UNCHECKED);
    win::CheckMenuItem(menu, win::UINT(menuId), win::MF_CHECKED);
}

// The part shown is taken as whole card pixels, the one cut by the window's
// edge included, and kept inside the card: so the last row and column can
// be brought into view.
void ClampZoomOrigin() {
    if (!IsZoomed()) return;
    int width = 0, height = 0, depth = 0;
    GetScreenSize(&width, &height, &depth);
    // Division rounded up: a height of 342 at factor 4 gives 86 rows, so the origin's y stops at
    // 256, and row 341 starts at window y 340, cut by the edge.
    const int w = (width + gZoomFactor - 1) / gZoomFactor, h = (height + gZoomFactor - 1) / gZoomFactor;
    if (gZoomOrigin.x + w > width) gZoomOrigin.x = width - w;
    if (gZoomOrigin.y + h > height) gZoomOrigin.y = height - h;
    if (gZoomOrigin.x < 0) gZoomOrigin.x = 0;
    if (gZoomOrigin.y < 0) gZoomOrigin.y = 0;
}

void BeginZoomDrag(int x, int y) {
    // The capture keeps mouse moves coming to the player window when the pointer leaves it;
    // EndZoomDrag must follow to let it go.
    win::SetCapture(gPlayerWindow);
    gZoomDragging = 1;
    gZoomLast = win::POINT{x, y};
}

void ZoomDragTo(int x, int y) {
    if (!gZoomDragging) return;
    // Subtracted, so the picture follows the mouse. The window distance is applied as card pixels
    // without dividing: at 4x, a move of 3 window pixels shifts the picture by 12.
    gZoomOrigin.x -= x - gZoomLast.x;
    gZoomOrigin.y -= y - gZoomLast.y;
    ClampZoomOrigin();
    RepaintZoomViews();
    // Taken even when the clamp held the origin back, so that a drag reversed at the card's edge
    // moves the view at once.
    gZoomLast = win::POINT{x, y};
}

void EndZoomDrag() {
    // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED straight away and
    // its handler would otherwise still see a drag.
    gZoomDragging = 0;
    win::ReleaseCapture();
}

int ZoomArrowKey(int virtualKey) {
    if (!IsZoomed()) return 0;
    // A fifth of the visible width, used for up and down as well: a client width of 640 at 2x
    // gives 64 card pixels.
    const int step = PlayerClient().right / (5 * gZoomFactor);
    switch (virtualKey) {
    case win::VK_LEFT: gZoomOrigin.x -= step; break;
    case win::VK_UP: gZoomOrigin.y -= step; break;
    case win::VK_RIGHT: gZoomOrigin.x += step; break;
    case win::VK_DOWN: gZoomOrigin.y += step; break;
    default: return 0;
    }
    ClampZoomOrigin();
    RepaintZoomViews();
    return 1;
}

void ZoomToCardPoint(win::POINT* point) {
    if (!point || !IsZoomed()) return;
    // The division drops the remainder, so a whole block of window pixels gives one card pixel: at
    // 4x with origin 100, window x 4 to 7 all give 101. CardToZoomPoint turns 101 back into 4, the
    // block's left edge.
    point->x = gZoomOrigin.x + point->x / gZoomFactor;
    point->y = gZoomOrigin.y + point->y / gZoomFactor;
}

void CardToZoomPoint(win::POINT* point) {
    if (!point || !IsZoomed()) return;
    point->x = (point->x - gZoomOrigin.x) * gZoomFactor;
    point->y = (point->y - gZoomOrigin.y) * gZoomFactor;
}

// Right and bottom lie one past the last pixel, so converting them as points gives the full
// magnified size: at 4x with origin 10, columns 10 to 12 become 0 to 8.
void CardToZoomRect(win::RECT* rect) {
    if (!rect) return;
    win::POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    CardToZoomPoint(&a);
    CardToZoomPoint(&b);
    *rect = win::RECT{a.x, a.y, b.x, b.y};
}

void CardToNavPoint(win::POINT* point) {
    if (!point) return;
    point->x -= gZoomOrigin.x;
    // The picture starts one line below the caption, the same line where SetZoomNavClip starts its
    // region; the two must change together.
    point->y = point->y - gZoomOrigin.y + GetMiniCaptionHeight() + 1;
}

void CardToNavRect(win::RECT* rect) {
    if (!rect) return;
    win::POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    CardToNavPoint(&a);
    CardToNavPoint(&b);
    *rect = win::RECT{a.x, a.y, b.x, b.y};
}

// A repaint's window rect seldom ends on a card pixel's edge: the card
// pixel it cuts is drawn too, so no band of the window is left stale.
void ZoomRectToDC(win::HDC destination, win::HDC source, const win::RECT* cardRect) {
    if (!cardRect) return;
    int width = 0, height = 0, depth = 0;
    GetScreenSize(&width, &height, &depth);
    win::RECT r = *cardRect;
    if (IsZoomed()) {
        // A window edge at 10 with factor 4 and origin 0 converts to card column 2, which would
        // end the drawing at window x 8; one more column carries it to 12.
        ++r.right;
        ++r.bottom;
    }
    if (r.right > width) r.right = width;
    if (r.bottom > height) r.bottom = height;
    if (r.right <= r.left || r.bottom <= r.top) return;
    win::RECT shown = r;
    // Converted after the cut to the card's size, so that both rects of the stretch cover the same
    // card pixels.
    CardToZoomRect(&shown);
    win::StretchBlt(destination, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, source,
                    r.left, r.top, r.right - r.left, r.bottom - r.top, win::SRCCOPY);
}

void BlitToZoomViews(win::HDC hdc, win::HDC source, int left, int top, int right, int bottom, int sourceX,
                     int sourceY) {
    const int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return;
    win::RECT shown{left, top, right, bottom};
    CardToZoomRect(&shown);
    win::StretchBlt(hdc, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, source, sourceX,
                    sourceY, w, h, win::SRCCOPY);
    if (!gZoomNav) return;
    win::HDC nav = win::GetDC(gZoomNav);
    if (!nav) return;
    win::HPALETTE old = MainPalette ? SelectRealizePalette(nav, MainPalette, win::FALSE) : 0;
    // Card rows above the origin would land on the caption: with origin y 100 and a caption of 12,
    // row 95 maps to 95 - 100 + 13 = 8.
    SetZoomNavClip(nav);
    win::RECT at{left, top, right, bottom};
    CardToNavRect(&at);
    win::StretchBlt(nav, at.left, at.top, at.right - at.left, at.bottom - at.top, source, sourceX, sourceY, w, h,
                    win::SRCCOPY);
    win::SelectClipRgn(nav, 0);
    if (old) win::SelectPalette(nav, old, win::FALSE);
    win::ReleaseDC(gZoomNav, nav);
}

void ShowZoomNav() {
    if (!IsZoomed()) {
        // DestroyWindow runs the WM_DESTROY case before it returns, and that already clears
        // gZoomNav.
        if (gZoomNav && win::IsWindow(gZoomNav)) win::DestroyWindow(gZoomNav);
        gZoomNav = 0;
        win::InvalidateRect(gPlayerWindow, nullptr, win::TRUE);
        return;
    }
    const win::RECT client = PlayerClient();
    // Outer size: the visible card part plus both borders, and for the height the caption too. A
    // client width of 640 at 4x with borders of 1 gives 162.
    const int width = client.right / gZoomFactor + 2 * win::GetSystemMetrics(win::SM_CXBORDER);
    const int height =
        client.bottom / gZoomFactor + 2 * win::GetSystemMetrics(win::SM_CYBORDER) + GetMiniCaptionHeight();
    if (gZoomNav) {
        // The position is left as it is, so a navigator the user has dragged stays there when the
        // factor changes.
        win::SetWindowPos(gZoomNav, 0, 0, 0, width, height, win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    } else {
        if (!RegisterFloatingClass(kStrZoomNavClass, ZoomNavWndProc, kNavClassStyle, nullptr)) return;
        char name[64] = "";
        win::LoadString(gInstance, kStrZoomNavClass, name, sizeof name);
        win::RECT player{0, 0, 0, 0};
        win::GetWindowRect(gPlayerWindow, &player);
        // The player window is passed as the owner, so Windows keeps the navigator above it and
        // destroys it along with it.
        gZoomNav = win::CreateWindowEx(0, name, "", kNavStyle, player.left,
                                       player.top + 3 * win::GetSystemMetrics(win::SM_CYMENU), width, height,
                                       gPlayerWindow, 0, gInstance, nullptr);
        if (gZoomNav) win::ShowWindow(gZoomNav, win::SW_SHOW);
    }
    win::InvalidateRect(gPlayerWindow, nullptr, win::TRUE);
}

void PaintZoomNavRect(win::HDC source, const win::RECT* cardRect) {
    if (!IsZoomed() || !gZoomNav || !cardRect) return;
    win::HDC nav = win::GetDC(gZoomNav);
    if (!nav) return;
    win::HPALETTE old = MainPalette ? SelectRealizePalette(nav, MainPalette, win::FALSE) : 0;
    SetZoomNavClip(nav);
    const int w = cardRect->right - cardRect->left, h = cardRect->bottom - cardRect->top;
    win::RECT at = *cardRect;
    CardToNavRect(&at);
    win::SetStretchBltMode(nav, win::WHITEONBLACK);
    win::StretchBlt(nav, at.left, at.top, w, h, source, cardRect->left, cardRect->top, w, h, win::SRCCOPY);
    win::SelectClipRgn(nav, 0);
    if (old) win::SelectPalette(nav, old, win::FALSE);
    win::ReleaseDC(gZoomNav, nav);
}

void SetZoomNavClip(win::HDC hdc) {
    win::RECT client{0, 0, 0, 0};
    win::GetClientRect(gZoomNav, &client);
    win::HRGN below = win::CreateRectRgn(0, GetMiniCaptionHeight() + 1, client.right, client.bottom);
    win::SelectClipRgn(hdc, below);
    // SelectClipRgn works on a copy, so the region can be deleted at once. A region of 0 means no
    // clipping.
    if (below) win::DeleteObject(below);
}

void InvalidateZoomNav() {
    if (IsZoomed() && gZoomNav) win::InvalidateRect(gZoomNav, nullptr, win::FALSE);
}

win::LRESULT ZoomNavWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_PAINT: PaintNav(hwnd); return 0;
    case win::WM_NCHITTEST:
        // The window has no system caption; this answer makes Windows drag it by the drawn strip.
        if (HitMiniCaption(hwnd, lParam, 0)) return win::HTCAPTION;
        break;
    case win::WM_NCLBUTTONDOWN:
        if (HitMiniCaption(hwnd, lParam, 1)) {
            // DefWindowProc turns this into WM_CLOSE and destroys the window. The factor is not
            // touched, so the player stays zoomed without a navigator.
            win::PostMessage(hwnd, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
            return 0;
        }
        break;
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
        if (!IsZoomed()) break;
        if (int(wParam) == win::VK_ESCAPE) {
            EndZoomGrab();
            // This ends in ShowZoomNav, which destroys this very window, so nothing after it may
            // use hwnd.
            SetZoomByMenu(kZoomMenu1x);
        } else {
            // Other keys go on to the player, so they reach it even while the navigator is active.
            win::PostMessage(gPlayerWindow, message, wParam, lParam);
        }
        return 0;
    case win::WM_LBUTTONDOWN:
        if (!ConsumeToolGhostClick()) {
            EndZoomGrab();
            SetZoomByMenu(kZoomMenu1x);
        }
        return 0;
    case win::WM_LBUTTONUP: return 0;
    // This can arrive during CreateWindowEx, before gZoomNav is set, so it works on hwnd. It must
    // go on to DefWindowProc, which gives the window the keyboard focus.
    case win::WM_ACTIVATE: {
        win::RECT strip{0, 0, 0, 0};
        win::GetClientRect(hwnd, &strip);
        strip.bottom = GetMiniCaptionHeight() + 1;
        win::InvalidateRect(hwnd, &strip, win::FALSE);
        break;
    }
    case win::WM_QUERYNEWPALETTE: return RealizePlayerPalette(gPlayerWindow, MainPalette);
    case win::WM_PALETTECHANGED:
        // wParam is the window that changed the palette; answering its own change would set off
        // another.
        if (win::HWND(wParam) != hwnd) UpdatePlayerColors(gPlayerWindow, MainPalette);
        return 0;
    case win::WM_DESTROY: {
        if (gZoomNav == hwnd) gZoomNav = 0;
        GiveBackActivation(hwnd);
        win::POINT p{0, 0};
        win::GetCursorPos(&p);
        win::ScreenToClient(gPlayerWindow, &p);
        // The player gets a mouse move at the pointer's present place, though the mouse itself did
        // not move. The WORD casts keep negative coordinates in 16 bits: -5 travels as 0xFFFB.
        win::PostMessage(gPlayerWindow, win::WM_MOUSEMOVE, 0, win::MAKELPARAM(win::WORD(p.x), win::WORD(p.y)));
        return 0;
    }
    default: break;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

void ResetZoomViewState() {
    if (gZoomNav && win::IsWindow(gZoomNav)) {
        win::HWND nav = gZoomNav;
        // Cleared before the window goes, so that calls made while it is being destroyed find no
        // navigator to draw in.
        gZoomNav = 0;
        win::DestroyWindow(nav);
    }
    gZoomNav = 0;
    gZoomFactor = 1;
    gZoomOrigin = win::POINT{0, 0};
    gZoomDragging = 0;
    gZoomLast = win::POINT{0, 0};
}
