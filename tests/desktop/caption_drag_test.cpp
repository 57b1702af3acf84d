// On the desktop the floating palettes have no frame of the desktop's: the
// window manager moves them by the small caption they draw, where they
// answer WM_NCHITTEST with HTCAPTION.
#include <gtest/gtest.h>

#include "desktop/offscreen_drivers.h"
#include "host/window_helpers.h"
#include "objects/tool_state.h"
#include "platform/win/backend.h"
#include "platform/win/desktop/desktop_caption_drag_sdl.h"
#include "platform/win/desktop/desktop_sdl.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/reset.h"

using namespace win;

namespace {

// Claims client rows 0 to 9, at any x that reaches it, as a caption and leaves every other message
// and point to DefWindowProc. The test sends it no message itself: Hit goes through
// desktop::CaptionHitTest, and the SDL answer must agree with this strip.
LRESULT StripProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCHITTEST) {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // WM_NCHITTEST carries screen coordinates. With the test's window at y 60, an unconverted
        // y would never fall below 10.
        ScreenToClient(hwnd, &p);
        if (p.y >= 0 && p.y < 10) return HTCAPTION;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

class CaptionDrag : public ::testing::Test {
protected:
    void SetUp() override {
        // The drivers are chosen before UseDesktop, which brings SDL up.
        UseOffscreenDrivers();
        ResetPlayer();
        ASSERT_TRUE(backend::UseDesktop()) << SDL_GetError();
    }
    void TearDown() override {
        ResetPlayer();
        backend::LeaveDesktop();
    }
    static SDL_HitTestResult Hit(HWND hwnd, int x, int y) {
        SDL_Point p{x, y};
        // The callback's user data is a plain pointer, so the window handle travels inside it as
        // an integer.
        return desktop::CaptionHitTest(desktop::SdlWindowOf(hwnd), &p, reinterpret_cast<void*>(uintptr_t(hwnd)));
    }
};

TEST_F(CaptionDrag, TheStripDragsAndTheRestIsTheWindows) {
    WNDCLASS wc;
    wc.lpfnWndProc = StripProc;
    wc.lpszClassName = "CaptionStrip";
    RegisterClass(&wc);
    HWND hwnd =
        CreateWindowEx(0, "CaptionStrip", "", WS_POPUP | WS_BORDER | WS_VISIBLE, 50, 60, 80, 100, 0, 0, 0, nullptr);
    ASSERT_NE(desktop::SdlWindowOf(hwnd), nullptr);
    EXPECT_EQ(Hit(hwnd, 5, 3), SDL_HITTEST_DRAGGABLE);
    EXPECT_EQ(Hit(hwnd, 5, 30), SDL_HITTEST_NORMAL);
    // Handle 0 names no window to ask, so the point counts as ordinary client area.
    EXPECT_EQ(Hit(0, 5, 3), SDL_HITTEST_NORMAL);
    DestroyWindow(hwnd);
}

TEST_F(CaptionDrag, TheToolsPaletteIsDraggedByItsCaption) {
    ASSERT_EQ(CreateToolPalette(0, nullptr), 1);
    const HWND palette = GetToolPalette();
    ASSERT_NE(desktop::SdlWindowOf(palette), nullptr);
    // Half the caption's height lies inside it; five pixels past its height lies below it.
    EXPECT_EQ(Hit(palette, 30, GetMiniCaptionHeight() / 2), SDL_HITTEST_DRAGGABLE);
    EXPECT_EQ(Hit(palette, 30, GetMiniCaptionHeight() + 5), SDL_HITTEST_NORMAL);
}

}  // namespace
