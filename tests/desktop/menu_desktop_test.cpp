// The menu bar on the desktop: a window with a menu shows its strip above
// the client area in its SDL window, a press there opens the menu, whose
// popups are SDL windows of their own, and a click on an item picks it.
#include <gtest/gtest.h>

#include <vector>

#include "desktop/offscreen_drivers.h"
#include "platform/win/backend.h"
#include "platform/win/controls/menus.h"
#include "platform/win/desktop/desktop_sdl.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

using namespace win;

namespace {

std::vector<WPARAM> gCommands;
bool gClickPrint = false;
bool gPopupShown = false;

SDL_Event Button(SDL_Window* sdl, Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(sdl);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// While the menu is open, timer 3 clicks "Print..." in its popup's own
// SDL window, as the pointer there would.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) gCommands.push_back(wp);
    if (msg == WM_TIMER && wp == 3 && gClickPrint) {
        RECT item;
        if (win::testing::OpenItemRect(7, &item)) {
            for (HWND w = GetTopWindow(0); w; w = GetWindow(w, GW_HWNDNEXT)) {
                if (!desktop::IsMenuPopup(w) || !desktop::SdlWindowOf(w)) continue;
                gPopupShown = true;
                RECT at;
                GetWindowRect(w, &at);
                const int x = (item.left + item.right) / 2 - at.left, y = (item.top + item.bottom) / 2 - at.top;
                SDL_Event down = Button(desktop::SdlWindowOf(w), SDL_MOUSEBUTTONDOWN, x, y);
                SDL_Event up = Button(desktop::SdlWindowOf(w), SDL_MOUSEBUTTONUP, x, y);
                SDL_PushEvent(&down);
                SDL_PushEvent(&up);
            }
            gClickPrint = false;
        }
    }
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r{0, 0, 400, 300};
        HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

class DesktopMenu : public ::testing::Test {
protected:
    void SetUp() override {
        UseOffscreenDrivers();
        win::testing::ResetWindowSystem();
        headless::ClearScript();
        ASSERT_TRUE(backend::UseDesktop()) << SDL_GetError();
        gCommands.clear();
        gClickPrint = gPopupShown = false;
        WNDCLASS wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "DesktopMenuOwner";
        RegisterClass(&wc);
    }
    void TearDown() override {
        win::testing::ResetWindowSystem();
        backend::LeaveDesktop();
    }
    static void Pump() {
        MSG m;
        for (int n = 0; n < 10000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++n) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
};

TEST_F(DesktopMenu, TheStripShowsAboveTheClientAreaAndAPressThereOpensTheMenu) {
    HWND owner = CreateWindowEx(0, "DesktopMenuOwner", "Menu", WS_POPUP | WS_VISIBLE, 50, 60, 300, 200, 0,
                                LoadMenu(0, "SW"), 0, nullptr);
    ASSERT_TRUE(owner);
    UpdateWindow(owner);
    Pump();
    SDL_Window* sdl = desktop::SdlWindowOf(owner);
    ASSERT_NE(sdl, nullptr);
    const int strip = GetSystemMetrics(SM_CYMENU);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    RECT client;
    GetClientRect(owner, &client);
    EXPECT_EQ(w, client.right);
    EXPECT_EQ(h, client.bottom + strip);
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    EXPECT_EQ(y, origin.y - strip);
    // What the window shows: the strip in the menu colour, then the client.
    SDL_Surface* s = SDL_GetWindowSurface(sdl);
    ASSERT_NE(s, nullptr);
    std::vector<uint32_t> px(size_t(s->w) * s->h);
    SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGB888, px.data(), s->w * 4);
    auto at = [&](int px_, int py) { return px[size_t(py) * s->w + px_] & 0xFFFFFF; };
    const COLORREF menu = GetSysColor(COLOR_MENU);
    EXPECT_EQ(at(w - 5, 2), uint32_t(GetRValue(menu)) << 16 | uint32_t(GetGValue(menu)) << 8 | GetBValue(menu));
    EXPECT_EQ(at(w - 5, strip + 2), 0x008000u);

    // A press and release on File opens it; the click on "Print..." in the
    // popup's window picks it.
    SetTimer(owner, 3, 30, nullptr);
    gClickPrint = true;
    SDL_Event down = Button(sdl, SDL_MOUSEBUTTONDOWN, 10, strip / 2);
    SDL_Event up = Button(sdl, SDL_MOUSEBUTTONUP, 10, strip / 2);
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
    for (int i = 0; i < 50 && gCommands.empty(); ++i) {
        Pump();
        SDL_Delay(10);
    }
    EXPECT_TRUE(gPopupShown);
    const std::vector<WPARAM> picked = {108};
    EXPECT_EQ(gCommands, picked);
    // The popup went with the menu.
    for (HWND wnd = GetTopWindow(0); wnd; wnd = GetWindow(wnd, GW_HWNDNEXT)) EXPECT_FALSE(desktop::IsMenuPopup(wnd));
}

TEST_F(DesktopMenu, ADisabledWindowCoveringTheScreenIsTheBackdrop) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    HWND backdrop = CreateWindowEx(0, "DesktopMenuOwner", "", WS_POPUP, 0, 0, sw, sh, 0, 0, 0, nullptr);
    HWND player = CreateWindowEx(0, "DesktopMenuOwner", "", WS_POPUP | WS_VISIBLE, 20, 20, 200, 100, 0, 0, 0, nullptr);
    EXPECT_FALSE(desktop::IsBackdrop(backdrop));
    EnableWindow(backdrop, FALSE);
    EXPECT_TRUE(desktop::IsBackdrop(backdrop));
    EXPECT_FALSE(desktop::IsBackdrop(player));
    SetWindowPos(backdrop, player, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    EXPECT_NE(desktop::SdlWindowOf(backdrop), nullptr);
    EXPECT_EQ(GetWindow(player, GW_HWNDNEXT), backdrop);
    // A window type asked for one window is not left for the next.
    const char* hint = SDL_GetHint(SDL_HINT_X11_WINDOW_TYPE);
    EXPECT_TRUE(!hint || !*hint);
}

}  // namespace
