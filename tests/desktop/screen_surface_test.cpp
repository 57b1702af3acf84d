// The screen's own surface on the desktop: while a DC on it is held it shows
// above the windows over the whole display, and goes with the last DC; the
// full-screen transition draws there while the player window is hidden.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "desktop/offscreen_drivers.h"
#include "display/screen_bitmap.h"
#include "display/transition.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "platform/win/backend.h"
#include "platform/win/desktop/desktop_sdl.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/clock.h"
#include "platform/win/windows/window.h"
#include "support/reset.h"

using namespace win;

namespace {

LRESULT Plain(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(hwnd, msg, wp, lp); }

class ScreenSurface : public ::testing::Test {
protected:
    void SetUp() override {
        UseOffscreenDrivers();
        ResetPlayer();
        InitHandles();
        headless::ClearScript();
        ASSERT_TRUE(backend::UseDesktop()) << SDL_GetError();
        GetDisplaySize(&screenW_, &screenH_);
        WNDCLASS wc;
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = "ScreenSurfaceTest";
        RegisterClass(&wc);
    }
    void TearDown() override {
        gTransitionFrameHook = nullptr;
        ResetPlayer();
        backend::LeaveDesktop();
    }

    // A shown window of w x h at (40, 30) filled with colour.
    HWND MakeWindow(int w, int h, COLORREF colour) {
        HWND hwnd = CreateWindowEx(0, "ScreenSurfaceTest", "", WS_POPUP | WS_VISIBLE, 40, 30, w, h, 0, 0, 0, nullptr);
        EXPECT_NE(hwnd, 0u);
        FillWindow(hwnd, RECT{0, 0, w, h}, colour);
        return hwnd;
    }
    static void FillWindow(HWND hwnd, RECT r, COLORREF colour) {
        HDC dc = GetDC(hwnd);
        Fill(dc, r, colour);
        ReleaseDC(hwnd, dc);
    }
    static void Fill(HDC dc, RECT r, COLORREF colour) {
        HBRUSH b = CreateSolidBrush(colour);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // What the screen's SDL window shows at x, y as 0x00RRGGBB.
    static uint32_t ShownOnScreen(int x, int y) {
        SDL_Surface* s = SDL_GetWindowSurface(desktop::ScreenWindow());
        if (!s || x >= s->w || y >= s->h) return 0xFF000000;
        uint32_t p = 0;
        SDL_ConvertPixels(1, 1, s->format->format,
                          static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel, s->pitch,
                          SDL_PIXELFORMAT_RGB888, &p, 4);
        return p & 0xFFFFFF;
    }

    int screenW_ = 0, screenH_ = 0;
};

TEST_F(ScreenSurface, ShownAboveTheWindowsWhileHeldAndGoneWithTheLastDC) {
    HWND top = MakeWindow(100, 60, RGB(255, 0, 0));
    WaitTick();
    HDC screen = GetDC(0);
    HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // Nothing is shown before a wait.
    EXPECT_EQ(desktop::ScreenWindow(), nullptr);
    Fill(screen, RECT{0, 0, 10, 10}, RGB(0, 0, 255));
    WaitTick();
    SDL_Window* shown = desktop::ScreenWindow();
    ASSERT_NE(shown, nullptr);
    const Uint32 flags = SDL_GetWindowFlags(shown);
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(flags & SDL_WINDOW_ALWAYS_ON_TOP);
    int x = -1, y = -1, w = 0, h = 0;
    SDL_GetWindowPosition(shown, &x, &y);
    SDL_GetWindowSize(shown, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, screenW_);
    EXPECT_EQ(h, screenH_);
    // What was drawn on the screen over the composed windows.
    EXPECT_EQ(ShownOnScreen(5, 5), 0x0000FFu);
    EXPECT_EQ(ShownOnScreen(40, 30), 0xFF0000u);
    EXPECT_EQ(ShownOnScreen(139, 89), 0xFF0000u);
    // Later drawing shows at the next wait.
    Fill(display, RECT{40, 30, 50, 40}, RGB(0, 255, 0));
    WaitTick();
    EXPECT_EQ(ShownOnScreen(45, 35), 0x00FF00u);
    DeleteDC(display);
    EXPECT_NE(desktop::ScreenWindow(), nullptr);
    ReleaseDC(0, screen);
    EXPECT_EQ(desktop::ScreenWindow(), nullptr);
    EXPECT_NE(desktop::SdlWindowOf(top), nullptr);

    // A DC taken to read the screen and let go without waiting shows nothing.
    screen = GetDC(0);
    ReleaseDC(0, screen);
    WaitTick();
    EXPECT_EQ(desktop::ScreenWindow(), nullptr);
}

// The full-screen transition on the desktop: the player window hidden, the
// screen through black to the new card on the screen's window, then the
// player window back and the screen's window gone.
TEST_F(ScreenSurface, TheFullScreenTransitionShowsOnTheScreenWindow) {
    for (int depth : {32, 8}) {
        SCOPED_TRACE(depth);
        SetDisplayDepth(depth);
        SetScreenDepth(depth);
        HWND player = MakeWindow(100, 60, RGB(255, 0, 0));
        gPlayerWindow = player;
        ASSERT_EQ(InitDataBase(player, 100, 60, depth, 0), 1);
        HDC memory = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(memory, GetScreenBitmap());
        Fill(memory, RECT{0, 0, 100, 60}, RGB(255, 255, 255));
        SelectObject(memory, old);
        DeleteDC(memory);
        WaitTick();
        ASSERT_NE(desktop::SdlWindowOf(player), nullptr);

        static std::function<void()> onFrame;
        int frames = 0, shownOnScreen = 0, playerShown = 0;
        bool blackMet = false;
        uint32_t last = 0;
        onFrame = [&] {
            ++frames;
            WaitTick();  // the frame is presented at a wait
            shownOnScreen += desktop::ScreenWindow() != nullptr;
            playerShown += desktop::SdlWindowOf(player) != nullptr;
            blackMet = blackMet || (ShownOnScreen(5, 5) == 0 && ShownOnScreen(60, 40) == 0);
            last = ShownOnScreen(60, 40);
        };
        gTransitionFrameHook = [] { onFrame(); };
        // Escape cuts the dissolve's second short.
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_ESCAPE;
        e.key.state = SDL_PRESSED;
        SDL_PushEvent(&e);
        const RECT card{0, 0, 100, 60};
        DoTransition(28, 8, player, &card, GetScreenBitmap(), 0);
        gTransitionFrameHook = nullptr;

        EXPECT_GT(frames, 0);
        EXPECT_EQ(shownOnScreen, frames);
        EXPECT_EQ(playerShown, 0);
        if (depth == 32) {
            EXPECT_TRUE(blackMet);
        }
        // The new card, white, at the player's place in the last frame.
        EXPECT_EQ(last, 0xFFFFFFu);
        EXPECT_EQ(desktop::ScreenWindow(), nullptr);
        EXPECT_TRUE(IsWindowVisible(player));
        WaitTick();
        EXPECT_NE(desktop::SdlWindowOf(player), nullptr);
        DestroyWindow(player);
        gPlayerWindow = 0;
    }
}

}  // namespace
