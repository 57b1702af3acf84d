/*
 * Drives the message queue and the windows behind it, then checks what comes out. Posted messages
 * are read back through PeekMessage and GetMessage under different filters, while sent ones are
 * looked up in the fixture's log. Paint requests are made by invalidating and validating parts of
 * a window, and timer ticks by moving the test clock forward by hand, so no test waits in real
 * time. Most tests call Pump once after making their windows, so that messages left over from
 * creation do not mix with the ones under test.
 */
#include "window_fixture.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/system/clock.h"

using namespace win;
using wintest::CountOf;
using wintest::Log;

namespace {

class Messages : public wintest::WindowTest {};

TEST_F(Messages, PostedMessagesComeInOrderAndSentOnesAtOnce) {
    HWND a = MakeWindow(), b = MakeWindow();
    Pump();
    PostMessage(a, WM_USER + 1, 1, 0);
    PostMessage(b, WM_USER + 2, 2, 0);
    PostMessage(a, WM_USER + 3, 3, 0);
    PostMessage(0, WM_USER + 4, 4, 0);  // a thread message
    Log().clear();
    // Sending skips the queue, so this one is logged while the four posted messages are still
    // waiting. The log was cleared just before, so that size 1 can only mean this message.
    EXPECT_EQ(SendMessage(a, WM_USER + 9, 0, 0), 0);
    ASSERT_EQ(Log().size(), 1u);  // sent: straight to the procedure

    // The rows run in order against one queue, and each depends on what the rows before it
    // removed. The range row takes WM_USER + 3 while 1 and 2 still wait, the thread row then takes
    // 4, and the last three rows find 1, 2 and nothing. Moving a row changes what the later ones
    // should expect.
    struct Step {
        HWND filter;
        UINT first, last;
        UINT remove;
        UINT expect;  // 0: none
    } steps[] = {
        {0, 0, 0, PM_NOREMOVE, WM_USER + 1},                    // look without removing
        {0, 0, 0, PM_NOREMOVE, WM_USER + 1},                    // still there
        {b, 0, 0, PM_NOREMOVE, WM_USER + 2},                    // only b's
        {0, WM_USER + 3, WM_USER + 4, PM_REMOVE, WM_USER + 3},  // by range, out of order
        {HWND_THREAD, 0, 0, PM_REMOVE, WM_USER + 4},            // only messages to no window
        {0, 0, 0, PM_REMOVE, WM_USER + 1},
        {0, 0, 0, PM_REMOVE, WM_USER + 2},
        {0, 0, 0, PM_REMOVE, 0},
    };
    for (const auto& s : steps) {
        MSG m;
        BOOL got = PeekMessage(&m, s.filter, s.first, s.last, s.remove);
        EXPECT_EQ(got != 0, s.expect != 0);
        if (got) { EXPECT_EQ(m.message, s.expect); }
    }
}

TEST_F(Messages, PaintComesOnlyWhenTheQueueIsEmptyAndCoalesces) {
    HWND w = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    Pump();
    // The two rectangles do not touch, yet one paint covers both: the box around (10,10,20,20) and
    // (50,40,60,70) is (10,10,60,70), which is what rcPaint must report.
    RECT a{10, 10, 20, 20}, b{50, 40, 60, 70};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, TRUE);
    PostMessage(w, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));  // stays until painted
    EXPECT_EQ(m.message, WM_PAINT);
    Log().clear();
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.top, 10);
    EXPECT_EQ(ps.rcPaint.right, 60);
    EXPECT_EQ(ps.rcPaint.bottom, 70);
    EXPECT_EQ(CountOf(WM_ERASEBKGND, w), 1);  // one of the two asked to erase
    EndPaint(w, &ps);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(Messages, HiddenWindowsGetNoPaintAndShowingPaintsThemWhole) {
    // Made without WS_VISIBLE, so the invalidation below yields no WM_PAINT. After ShowWindow the
    // update rectangle is the full 50 by 40.
    HWND w = MakeWindow(WS_POPUP, 0, 0, 50, 40);
    InvalidateRect(w, nullptr, TRUE);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    ShowWindow(w, SW_SHOW);
    RECT r;
    EXPECT_TRUE(GetUpdateRect(w, &r, FALSE));
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 40);
    UpdateWindow(w);
    EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
    EXPECT_EQ(CountOf(WM_PAINT, w), 1);
}

// A window made at one size and shrunk before it was painted: what waits to
// be painted is within its new client area, and validating that is enough.
TEST_F(Messages, ShrinkingAWindowCutsWhatWaitsToBePainted) {
    HWND w = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 500, 300);
    MoveWindow(w, 10, 10, 120, 90, TRUE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.right, 120);
    EXPECT_EQ(u.bottom, 90);
    // Larger than the 120 by 90 client area, so validating it clears all that is left. Damage kept
    // from the old 500 by 300 size would stick out beyond it and still cause a paint.
    RECT card{0, 0, 128, 96};
    ValidateRect(w, &card);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
    Pump();
    EXPECT_EQ(CountOf(WM_PAINT, w), 0);
}

TEST_F(Messages, InvalidatingAParentDamagesItsUnclippedChildren) {
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND kid = MakeWindow(WS_CHILD | WS_VISIBLE, 100, 100, 50, 50, top);
    Pump();
    // In the parent's coordinates the overlap with the child at (100,100) runs from (100,100) to
    // (120,130). Taking off the child's origin gives (0,0,20,30), the rectangle expected below.
    RECT r{90, 90, 120, 130};
    InvalidateRect(top, &r, FALSE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(kid, &u, FALSE));
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.top, 0);
    EXPECT_EQ(u.right, 20);
    EXPECT_EQ(u.bottom, 30);
    Pump();
    // The pump above has painted the first damage away, so the same rectangle can be used again:
    // with WS_CLIPCHILDREN on the parent it must leave the child untouched.
    SetWindowLongPtr(top, GWL_STYLE, GetWindowLongPtr(top, GWL_STYLE) | WS_CLIPCHILDREN);
    InvalidateRect(top, &r, FALSE);
    EXPECT_FALSE(GetUpdateRect(kid, &u, FALSE));
}

// Returns without BeginPaint or ValidateRect, so the window's damage is never cleared by its own
// procedure.
LRESULT IgnoresPaint(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) return 0;
    return DefWindowProc(hwnd, msg, wp, lp);
}

TEST_F(Messages, AProcedureThatIgnoresPaintDoesNotLoopForEver) {
    WNDCLASS wc;
    wc.lpfnWndProc = IgnoresPaint;
    wc.lpszClassName = "IgnoresPaint";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, "IgnoresPaint", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_TRUE(w);
    // A WM_PAINT that came back for as long as the damage stayed would keep this call from
    // returning.
    EXPECT_EQ(Pump(), 1);
}

// Ticks fall at multiples of 55 ms. 1000 / 55 leaves 18 whole periods, the last at 990 ms; the
// 19th is due at 1045 and the 20th only at 1100, so one message waits at both 1054 and 1055 ms.
TEST_F(Messages, A55msTimerTicksAbout18TimesASecondOfClock) {
    HWND w = MakeWindow();
    Pump();
    const DWORD start = GetTickCount();
    EXPECT_EQ(SetTimer(w, 1, 55, nullptr), 1u);
    win::testing::AdvanceClock(1000);
    Log().clear();
    Pump();
    EXPECT_EQ(CountOf(WM_TIMER, w), 18);
    for (auto& r : Log())
        if (r.msg == WM_TIMER) { EXPECT_EQ(r.wParam, 1u); }
    win::testing::AdvanceClock(54);
    EXPECT_EQ(win::testing::QueuedMessageCount(), 1u);  // the 19th at 1045 ms
    win::testing::AdvanceClock(1);
    EXPECT_EQ(win::testing::QueuedMessageCount(), 1u);
    // 1000 + 54 + 1: pumping the messages does not move the clock.
    EXPECT_EQ(GetTickCount() - start, 1055u);
}

int gCallbacks = 0;
// Starts as something other than 0, so that finding 0 at the end proves the windowless timer's
// call stored it.
HWND gCallbackWindow = 1;
void TimerCallback(HWND hwnd, UINT msg, UINT_PTR, DWORD) {
    EXPECT_EQ(msg, WM_TIMER);
    gCallbackWindow = hwnd;
    ++gCallbacks;
}

TEST_F(Messages, CallbackTimersCallTheirProcedureThroughDispatch) {
    HWND w = MakeWindow();
    Pump();
    gCallbacks = 0;
    SetTimer(w, 7, 100, TimerCallback);
    // With no window the id passed in is not the timer's name; the returned one is, and KillTimer
    // needs it.
    UINT_PTR t = SetTimer(0, 0, 250, TimerCallback);  // windowless
    EXPECT_NE(t, 0u);
    win::testing::AdvanceClock(500);
    Log().clear();
    Pump();
    // In 500 ms the 100 ms timer is due five times and the 250 ms timer twice.
    EXPECT_EQ(gCallbacks, 5 + 2);
    EXPECT_EQ(CountOf(WM_TIMER), 0);  // the window procedure never saw them
    EXPECT_EQ(gCallbackWindow, 0u);   // the last one, at 500 ms, was the windowless one
    EXPECT_TRUE(KillTimer(0, t));
    EXPECT_FALSE(KillTimer(0, t));
}

TEST_F(Messages, KillTimerDropsItsPendingMessagesAndAForgedOneCallsNothing) {
    HWND w = MakeWindow();
    Pump();
    SetTimer(w, 3, 10, nullptr);
    win::testing::AdvanceClock(100);
    EXPECT_EQ(win::testing::QueuedMessageCount(), 10u);
    EXPECT_TRUE(KillTimer(w, 3));
    EXPECT_EQ(win::testing::QueuedMessageCount(), 0u);
    gCallbacks = 0;
    // Carries a real function's address, but timer 3 has been killed and was set without a
    // procedure. Dispatch must go by the timers that exist and not by the pointer in lParam.
    MSG forged;
    forged.hwnd = w;
    forged.message = WM_TIMER;
    forged.wParam = 3;
    forged.lParam = reinterpret_cast<LPARAM>(&TimerCallback);
    DispatchMessage(&forged);
    EXPECT_EQ(gCallbacks, 0);
}

// A period of 1 ms gives 10 messages in 100 ms, so it was raised to 10 ms.
TEST_F(Messages, TimerPeriodsHaveAMinimumAndResettingRestartsThem) {
    HWND w = MakeWindow();
    Pump();
    SetTimer(w, 1, 1, nullptr);
    win::testing::AdvanceClock(100);
    EXPECT_EQ(win::testing::QueuedMessageCount(), 10u);
    Pump();
    SetTimer(w, 1, 30, nullptr);  // same id: replaced, counted from now
    // The old 10 ms timer would have queued two messages by now, so an empty queue shows it was
    // replaced and not joined by a second.
    win::testing::AdvanceClock(29);
    EXPECT_EQ(win::testing::QueuedMessageCount(), 0u);
    win::testing::AdvanceClock(1);
    EXPECT_EQ(win::testing::QueuedMessageCount(), 1u);
}

TEST_F(Messages, GetMessageEndsOnQuitAndWhenNothingCanCome) {
    HWND w = MakeWindow();
    Pump();
    PostMessage(w, WM_USER, 0, 0);
    // The quit is held back until the posted message has been taken; only then does GetMessage
    // return false, with the exit code in wParam.
    PostQuitMessage(3);
    MSG m;
    EXPECT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));  // headless and idle
}

TEST_F(Messages, RegisteredMessagesAreStablePerName) {
    UINT a = RegisterWindowMessage("commdlg_FileNameOK");
    UINT b = RegisterWindowMessage("commdlg_LBSelChangedNotify");
    EXPECT_GE(a, 0xC000u);
    EXPECT_NE(a, b);
    // Names are compared without regard to case, so this finds the first registration again.
    EXPECT_EQ(RegisterWindowMessage("COMMDLG_FILENAMEOK"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST_F(Messages, ValidateRectCutsStripsOffTheDamage) {
    HWND w = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    RECT all{0, 0, 100, 100}, top{0, 0, 100, 30}, middle{20, 20, 40, 40};
    InvalidateRect(w, &all, FALSE);
    ValidateRect(w, &top);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.top, 30);
    // Of its rows 20 to 40 only those from 30 on are still damaged, and they touch no edge of what
    // is left.
    ValidateRect(w, &middle);  // a hole: the bounding box stays
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.top, 30);
    EXPECT_EQ(u.bottom, 100);
    ValidateRect(w, nullptr);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
}

}  // namespace
