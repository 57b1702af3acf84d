/*
 * Checks the shell around the document: the end splash, the menu bar and the player's table of
 * loaded libraries. ShowEndSplash returns only when its dialog ends, so a script is pushed
 * beforehand; it runs while the dialog is up, looks at the window and moves the test clock. The
 * menu and library tests compare counts and handles before and after a call, because a menu left
 * over or a library freed twice shows only there. The player's state is global, so it is reset on
 * both sides of each test.
 */
#include <gtest/gtest.h>

#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/resources.h"
#include "platform/win/controls/menus.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/system/library.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/reset.h"

using namespace win;

namespace {

class PlayerShell : public ::testing::Test {
protected:
    void SetUp() override { ResetPlayer(); }
    void TearDown() override { ResetPlayer(); }
    // Looks without removing, so the timer message stays in the queue and the dialog can still end
    // on it.
    static bool TimerQueued(HWND dlg, MSG* m) { return PeekMessage(m, dlg, WM_TIMER, WM_TIMER, PM_NOREMOVE); }
};

TEST_F(PlayerShell, TheEndSplashShowsForThreeSecondsOnItsOwnTimer) {
    HWND seen = 0;
    // The script must be in place before ShowEndSplash is called. It takes the clock to 2999 ms,
    // where no timer is due, and then one more to 3000.
    headless::PushDialogScript("SW_PLAYER_SPLASH", [&](HWND dlg) {
        seen = dlg;
        MSG m;
        win::testing::AdvanceClock(2999);
        EXPECT_FALSE(TimerQueued(dlg, &m));
        win::testing::AdvanceClock(1);
        ASSERT_TRUE(TimerQueued(dlg, &m));
        EXPECT_EQ(m.hwnd, dlg);
        EXPECT_EQ(m.wParam, kSplashTimerId);
        // Another timer id is taken and changes nothing.
        SendMessage(dlg, WM_TIMER, 5, 0);
        EXPECT_TRUE(IsWindowVisible(dlg));
    });
    EXPECT_EQ(ShowEndSplash(0), 0);
    // Shows that the script ran; without this, the checks inside it could be skipped unnoticed.
    EXPECT_NE(seen, 0u);
    EXPECT_FALSE(IsWindow(seen));
}

TEST_F(PlayerShell, TheEndSplashDoesNotEndBeforeItsTime) {
    headless::PushDialogScript("SW_PLAYER_SPLASH", [](HWND) { win::testing::AdvanceClock(2999); });
    // Still up when nothing more comes: the scripted user gives up on it.
    EXPECT_EQ(ShowEndSplash(0), IDCANCEL);
}

TEST_F(PlayerShell, TheEndSplashIsThePictureInAFrame) {
    HBITMAP picture = LoadBitmap(0, "PLAYEREND");
    ASSERT_NE(picture, 0u);
    BITMAP bm;
    GetObject(picture, sizeof bm, &bm);
    headless::PushDialogScript("SW_PLAYER_SPLASH", [&](HWND dlg) {
        RECT r;
        GetWindowRect(dlg, &r);
        // Frame and border stand on both sides of the picture, so their sum is added twice to its
        // width, and likewise to its height.
        const int fx = GetSystemMetrics(SM_CXFIXEDFRAME) + GetSystemMetrics(SM_CXBORDER);
        const int fy = GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYBORDER);
        EXPECT_EQ(r.right - r.left, bm.bmWidth + 2 * fx);
        EXPECT_EQ(r.bottom - r.top, bm.bmHeight + 2 * fy);
        EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
        // Forces the paint to happen now, before the pixels are read.
        InvalidateRect(dlg, nullptr, FALSE);
        UpdateWindow(dlg);
        HDC dc = GetDC(dlg);
        // The same point is read in the dialog and in the bitmap: two opposite corners and one
        // inside. They agree only if the picture is drawn unscaled from the client's corner.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{6, 6}, std::pair{bm.bmWidth - 1, bm.bmHeight - 1}})
            EXPECT_EQ(win::testing::SurfaceColor(dc, x, y), win::testing::SurfaceColor(picture, x, y)) << x << "," << y;
        ReleaseDC(dlg, dc);
        // Lets the timer fall due, so that the splash ends by itself with 0.
        win::testing::AdvanceClock(3000);
    });
    EXPECT_EQ(ShowEndSplash(0), 0);
    DeleteObject(picture);
}

TEST_F(PlayerShell, WithoutItsPictureTheEndSplashEndsAtOnceWith16) {
    win::testing::OverrideResource("BITMAP", "PLAYEREND", nullptr, 0);
    // The log may hold dialogs from before, so its length is compared and not expected to be 0.
    const size_t shown = headless::DialogLog().size();
    EXPECT_EQ(ShowEndSplash(0), 16);
    EXPECT_EQ(headless::DialogLog().size(), shown);  // never seen
}

TEST_F(PlayerShell, TheMenuBarComesAndGoes) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ShellMenuTest";
    RegisterClass(&wc);
    // A window without a caption, as the browser gives: all its non-client
    // height is the menu bar's.
    HWND w = CreateWindowEx(0, "ShellMenuTest", "", WS_POPUP | WS_VISIBLE, 10, 10, 512, 300, 0, 0, 0, nullptr);
    // Counted before the first toggle; the second one must bring the count back here, which shows
    // that the menu is destroyed and not just taken off the window.
    const size_t menus = win::testing::LiveMenuCount();
    EXPECT_EQ(GetMenuBarHeight(w), 0);

    ToggleMenuBar(w);
    HMENU bar = GetMenu(w);
    ASSERT_NE(bar, 0u);
    EXPECT_EQ(GetMenuItemCount(bar), 4);
    EXPECT_EQ(gMenuChanging, 0);
    EXPECT_EQ(GetMenuBarHeight(w), GetSystemMetrics(SM_CYMENU));
    RECT r;
    GetWindowRect(w, &r);
    // The height is set from the card and the bar, not from the 300 the window had. The bottom
    // stays at 10 + 300 = 310, so the top takes up the difference.
    EXPECT_EQ(r.bottom - r.top, gCardHeight + GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(r.bottom, 310);  // the bottom edge stays

    ToggleMenuBar(w);
    EXPECT_EQ(GetMenu(w), 0u);
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_EQ(win::testing::LiveMenuCount(), menus);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.bottom - r.top, gCardHeight);
    EXPECT_EQ(GetMenuBarHeight(w), 0);
}

// The plug-in has no frame window: before the mend each card that asked for
// the menu bar loaded a menu that no window took.
TEST_F(PlayerShell, WithoutAWindowNoMenuIsLoaded) {
    const size_t menus = win::testing::LiveMenuCount();
    // Three times, as a menu left behind by each call would add up in the count.
    for (int i = 0; i < 3; ++i) ToggleMenuBar(0);
    EXPECT_EQ(win::testing::LiveMenuCount(), menus);
    EXPECT_EQ(HasMenuBar(), 0);
}

// Libraries of the player's own table: one freed before the shut-down is
// forgotten, so the shut-down never frees the library that took its id.
int gDetachedA = 0, gDetachedB = 0;
// The function given here runs when the module is unloaded, so the counter tells how often that
// happened.
const win::BuiltInModule kModuleA{"a.dll", nullptr, 0, nullptr, [] { ++gDetachedA; }, nullptr};
const win::BuiltInModule kModuleB{"b.dll", nullptr, 0, nullptr, [] { ++gDetachedB; }, nullptr};

TEST_F(PlayerShell, ALibraryFreedBeforeTheShutDownIsNotFreedAgain) {
    gDetachedA = gDetachedB = 0;
    win::testing::AddBuiltInModule(&kModuleA);
    win::testing::AddBuiltInModule(&kModuleB);
    const win::HMODULE a = LoadPlayerDLL("a.dll");
    ASSERT_NE(a, 0u);
    FreePlayerDLL(a);
    EXPECT_EQ(gDetachedA, 1);
    // Another library now has a's id.
    const win::HMODULE b = win::LoadLibrary("b.dll");
    // The test depends on this reuse of the id: with another id, the shut-down could not mistake b
    // for a and the check below would prove nothing.
    ASSERT_EQ(b, a);
    FreePlayerDLLs();
    // b was loaded past the player's table, so the shut-down must leave it alone. The free that
    // follows is then its first and brings the count to 1.
    EXPECT_EQ(gDetachedB, 0);
    EXPECT_TRUE(win::FreeLibrary(b));
    EXPECT_EQ(gDetachedB, 1);
}

}  // namespace
