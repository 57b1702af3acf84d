/*
 * Checks the window layer through its public calls: creation, geometry, z-order, focus, capture,
 * input, destruction and bad handles. Tests make windows of the recording class, act on them, and
 * compare return values and the message log with what is expected. Sent messages are in the log at
 * once, while simulated input waits in a queue until Pump runs. Many tests clear the log after
 * their set-up, so that the messages of creation do not count.
 */
#include <cstring>

#include "platform/win/backend.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/menus.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/system/clock.h"
#include "window_fixture.h"

using namespace win;
using wintest::CountOf;
using wintest::Log;

namespace {

class Windows : public wintest::WindowTest {};

// ---- Subclassing: the player's procedure, the saved one and the default one ----
WNDPROC gSaved = nullptr;
// Counts every call of PlayerProc, consumed or passed on. The test sets it to zero itself, because
// it outlives a single test.
int gPlayerSaw = 0;
constexpr UINT kPlayerOnly = WM_USER + 1;

// Stands in front of the saved procedure. It answers kPlayerOnly with 77 without forwarding it, so
// the recorder cannot log that message; the rest goes on through gSaved, which must be set before
// a message arrives here.
LRESULT PlayerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    ++gPlayerSaw;
    if (msg == kPlayerOnly) return 77;
    return CallWindowProc(gSaved, hwnd, msg, wp, lp);
}

TEST_F(Windows, SubclassChainKeepsThreeDistinctProceduresAndPassesOn) {
    HWND w = MakeWindow();
    gPlayerSaw = 0;
    // The call returns the procedure it replaces. That value is the only way on from PlayerProc,
    // so it has to land in gSaved before the next message is sent.
    gSaved = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PlayerProc)));
    ASSERT_EQ(gSaved, &wintest::RecorderProc);
    EXPECT_NE(reinterpret_cast<void*>(gSaved), reinterpret_cast<void*>(&PlayerProc));
    EXPECT_NE(reinterpret_cast<void*>(gSaved), reinterpret_cast<void*>(&DefWindowProc));
    EXPECT_EQ(GetWindowLongPtr(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&PlayerProc));

    Log().clear();
    EXPECT_EQ(SendMessage(w, kPlayerOnly, 0, 0), 77);  // consumed by the player
    EXPECT_EQ(CountOf(kPlayerOnly), 0);
    EXPECT_TRUE(SetWindowText(w, "passed on"));  // player -> saved -> default
    EXPECT_EQ(CountOf(WM_SETTEXT, w), 1);
    char buf[32];
    // "passed on" is 9 characters; the answer leaves out the terminating zero. The text itself is
    // kept by the default procedure, so reading it back proves that the whole chain ran.
    EXPECT_EQ(GetWindowText(w, buf, sizeof buf), 9);
    EXPECT_STREQ(buf, "passed on");
    EXPECT_EQ(gPlayerSaw, 3);  // kPlayerOnly, WM_SETTEXT, WM_GETTEXT

    // Putting the saved procedure back answers the player's.
    EXPECT_EQ(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gSaved)),
              reinterpret_cast<LONG_PTR>(&PlayerProc));
    // With the recorder back in place the same message no longer meets PlayerProc: its count stays
    // at 3, and the log gets its first kPlayerOnly.
    SendMessage(w, kPlayerOnly, 0, 0);
    EXPECT_EQ(gPlayerSaw, 3);
    EXPECT_EQ(CountOf(kPlayerOnly), 1);
}

TEST_F(Windows, CreateSendsCreateSizeAndShowsWhenVisible) {
    HWND w = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    std::vector<UINT> order;
    for (auto& r : Log()) order.push_back(r.msg);
    // An assertion that stops the test, since the next lines index the first three entries.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], WM_NCCREATE);
    EXPECT_EQ(order[1], WM_CREATE);
    EXPECT_EQ(order[2], WM_SIZE);
    EXPECT_EQ(CountOf(WM_SHOWWINDOW, w), 1);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetActiveWindow(), w);
}

// Answering -1 to WM_CREATE makes CreateWindowEx give up and return 0. WM_NCCREATE still goes to
// the default procedure, so that creation gets as far as WM_CREATE.
LRESULT RefuseCreate(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CREATE) return -1;
    return DefWindowProc(hwnd, msg, wp, lp);
}

TEST_F(Windows, CreateFailsForUnknownClassBadParentOrRefusal) {
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr), 0u);
    // A child window needs a parent: none at all fails here, and a parent id that is no window
    // fails on the next line.
    EXPECT_EQ(CreateWindowEx(0, "Recorder", "", WS_CHILD, 0, 0, 10, 10, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(CreateWindowEx(0, "Recorder", "", WS_CHILD, 0, 0, 10, 10, 0xDEAD, 0, 0, nullptr), 0u);
    WNDCLASS wc;
    wc.lpfnWndProc = RefuseCreate;
    wc.lpszClassName = "Refuser";
    RegisterClass(&wc);
    EXPECT_EQ(CreateWindowEx(0, "Refuser", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr), 0u);
    // A class name can be registered once; the second attempt returns 0.
    EXPECT_EQ(RegisterClass(&wc), 0);  // twice
}

TEST_F(Windows, ClientRectLeavesCaptionFrameAndMenu) {
    // Each case gives a style and the client size left inside a 300 by 200 window. The sizing
    // frame takes 4 on each side and the caption 19, so WS_OVERLAPPEDWINDOW leaves 292 by 173, and
    // a menu bar takes another 19, leaving 154.
    struct Case {
        DWORD style;
        bool menu;
        int cw, ch;
    } cases[] = {
        {WS_POPUP, false, 300, 200},
        {WS_POPUP | WS_BORDER, false, 298, 198},
        {WS_CAPTION | WS_POPUP, false, 300 - 6, 200 - 6 - 19},    // fixed frame + caption
        {WS_OVERLAPPEDWINDOW, false, 300 - 8, 200 - 8 - 19},      // sizing frame + caption
        {WS_OVERLAPPEDWINDOW, true, 300 - 8, 200 - 8 - 19 - 19},  // and a menu bar
    };
    for (const auto& c : cases) {
        HWND w = MakeWindow(c.style, 0, 0, 300, 200);
        // The menu comes after creation, so the client area has to shrink for a window that
        // already exists.
        if (c.menu) SetMenu(w, 0x4242);
        RECT r;
        ASSERT_TRUE(GetClientRect(w, &r));
        EXPECT_EQ(r.right, c.cw) << std::hex << c.style;
        EXPECT_EQ(r.bottom, c.ch) << std::hex << c.style;
        // The way back: growing the client rectangle by the same style and menu must give the
        // outer size again. For the last case 292 by 154 becomes 300 by 200. Only the differences
        // are compared, because the left and top edges move below zero.
        RECT a{0, 0, r.right, r.bottom};
        AdjustWindowRectEx(&a, c.style, c.menu, 0);
        EXPECT_EQ(a.right - a.left, 300);
        EXPECT_EQ(a.bottom - a.top, 200);
    }
}

TEST_F(Windows, ChildCoordinatesMapThroughTheParentsClientArea) {
    HWND top = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 400, 300);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, top);
    POINT p{0, 0};
    // The child's origin goes through the top window's client area: 100 + 4 + 10 = 114 across, and
    // 50 + 4 + 19 + 20 = 93 down.
    ASSERT_TRUE(ClientToScreen(child, &p));
    EXPECT_EQ(p.x, 100 + 4 + 10);
    EXPECT_EQ(p.y, 50 + 4 + 19 + 20);
    RECT wr;
    GetWindowRect(child, &wr);
    EXPECT_EQ(wr.left, p.x);
    EXPECT_EQ(wr.bottom - wr.top, 40);
    // p still holds the screen point (114, 93). Taking off the top window's client origin (104,
    // 73) gives back the position the child was created at.
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    // Screen point (119, 98) is (15, 25) in the top window's client area, inside the child, which
    // starts at (10, 20) and is 50 by 40. The next point, (200, 200) in client terms, misses the
    // child but not its parent.
    EXPECT_EQ(WindowFromPoint(POINT{100 + 4 + 15, 50 + 23 + 25}), child);
    EXPECT_EQ(WindowFromPoint(POINT{100 + 4 + 200, 50 + 23 + 200}), top);
    // The top window ends at 500 across and 350 down, so this point has only the desktop under it.
    EXPECT_EQ(WindowFromPoint(POINT{900, 700}), GetDesktopWindow());
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{15, 25}), child);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_TRUE(IsChild(top, child));
}

TEST_F(Windows, ZOrderFollowsSetWindowPos) {
    HWND a = MakeWindow(), b = MakeWindow(), c = MakeWindow();
    HWND desk = GetDesktopWindow();
    EXPECT_EQ(GetTopWindow(desk), c);  // newest in front
    // The two flags make the call ignore the zero position and size, so only the z-order changes.
    // From front to back it is now a, c, b.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(0), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
    // The order becomes c, b, a.
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(c, GW_HWNDLAST), a);
    // A topmost window stays in front of ordinary ones, so raising c afterwards only brings it to
    // second place: b, c, a.
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    BringWindowToTop(c);  // not topmost: stays behind b
    EXPECT_EQ(GetTopWindow(0), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
    // Children keep creation order front to back (the tab order).
    HWND k1 = MakeWindow(WS_CHILD, 0, 0, 5, 5, a), k2 = MakeWindow(WS_CHILD, 0, 0, 5, 5, a);
    // Unlike top-level windows, where the newest comes first, the child made first is the first
    // one found.
    EXPECT_EQ(GetWindow(a, GW_CHILD), k1);
    EXPECT_EQ(GetWindow(k1, GW_HWNDNEXT), k2);
}

TEST_F(Windows, MoveAndSizeSendMoveAndSize) {
    HWND w = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Log().clear();
    MoveWindow(w, 5, 6, 120, 80, TRUE);
    EXPECT_EQ(CountOf(WM_MOVE, w), 1);
    ASSERT_EQ(CountOf(WM_SIZE, w), 1);
    for (auto& r : Log())
        if (r.msg == WM_SIZE) {
            // WM_SIZE carries the client width in the low word and the height in the high word. A
            // plain WS_POPUP window has no frame, so these equal the window size.
            EXPECT_EQ(LOWORD(r.lParam), 120);
            EXPECT_EQ(HIWORD(r.lParam), 80);
        }
    Log().clear();
    // The rectangle is the one MoveWindow has just set.
    SetWindowPos(w, 0, 5, 6, 120, 80, SWP_NOZORDER);  // no change, no messages
    EXPECT_EQ(CountOf(WM_SIZE, w) + CountOf(WM_MOVE, w), 0);
}

TEST_F(Windows, DestroyTakesChildrenOwnedWindowsTimersAndMessages) {
    HWND top = MakeWindow();
    HWND child = MakeWindow(WS_CHILD, 0, 0, 5, 5, top);
    HWND owned = MakeWindow(WS_POPUP, 0, 0, 5, 5, top);
    // The window gets a timer, a queued message, the focus (through its child) and the capture, so
    // that destroying it has each of these to give up.
    SetTimer(top, 1, 100, nullptr);
    PostMessage(top, WM_USER, 0, 0);
    SetFocus(child);
    SetCapture(top);
    EXPECT_TRUE(DestroyWindow(top));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_EQ(GetFocus(), 0u);
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(win::testing::QueuedMessageCount(), 0u);
    // The timer's period was 100, so 1000 more would queue timer messages if it had outlived its
    // window.
    win::testing::AdvanceClock(1000);
    EXPECT_EQ(win::testing::QueuedMessageCount(), 0u);
    // Destroying the parent still tells the child with its own WM_DESTROY, exactly once.
    EXPECT_EQ(CountOf(WM_DESTROY, child), 1);
    EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(Windows, FocusAndCaptureNotifyOldAndNew) {
    HWND a = MakeWindow(), b = MakeWindow();
    SetFocus(a);
    // Drops the messages from creation and from the first focus change, so the counts below belong
    // to the move from a to b.
    Log().clear();
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(Log().size() >= 2, true);
    EXPECT_EQ(CountOf(WM_KILLFOCUS, a), 1);
    EXPECT_EQ(CountOf(WM_SETFOCUS, b), 1);
    EXPECT_EQ(GetFocus(), b);
    // SetCapture answers the previous holder: 0 at first, then a when b takes over.
    EXPECT_EQ(SetCapture(a), 0u);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(CountOf(WM_CAPTURECHANGED, a), 1);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0u);
    // An id that is no window is refused, and the focus stays with b.
    EXPECT_EQ(SetFocus(0xBAD), 0u);
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(Windows, MouseInputGoesToCaptureElseTheWindowUnderIt) {
    HWND a = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = MakeWindow(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    // The button goes down over b before a takes the capture. Nothing is pumped until the end, yet
    // this press must still reach b: the target is settled when the input arrives, not when it is
    // dispatched.
    input::Mouse(WM_LBUTTONDOWN, 210, 20);
    SetCapture(a);
    input::Mouse(WM_MOUSEMOVE, 250, 30);
    input::Mouse(WM_LBUTTONUP, 250, 30);
    Pump();
    std::vector<std::pair<HWND, UINT>> got;
    for (auto& r : Log())
        if (r.msg >= WM_MOUSEFIRST && r.msg <= WM_MOUSELAST) got.push_back({r.hwnd, r.msg});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(b, WM_LBUTTONDOWN));
    EXPECT_EQ(got[1], std::make_pair(a, WM_MOUSEMOVE));
    EXPECT_EQ(got[2], std::make_pair(a, WM_LBUTTONUP));
    for (auto& r : Log())
        if (r.msg == WM_MOUSEMOVE && r.hwnd == a) {
            // a lies at the screen origin without a frame, so screen and client coordinates agree.
            // The value 250 lies beyond its width of 100 and must not be clipped.
            EXPECT_EQ(GET_X_LPARAM(r.lParam), 250);  // client of a, outside it
            EXPECT_EQ(r.wParam & MK_LBUTTON, MK_LBUTTON);
        }
}

// A modal box disables its owner's top-level window; the child the user
// clicks (a plug-in's window in a page) takes nothing while it is off.
TEST_F(Windows, ChildOfADisabledWindowTakesNoMouseInput) {
    // On screen, page covers 0 to 200, plugin starts at 20 and inner at 40, up to 80. A click at
    // (25, 25) therefore hits plugin, and one at (50, 50) hits inner.
    HWND page = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND plugin = MakeWindow(WS_CHILD | WS_VISIBLE, 20, 20, 100, 100, page);
    HWND inner = MakeWindow(WS_CHILD | WS_VISIBLE, 20, 20, 40, 40, plugin);
    const HWND who[] = {page, plugin, inner};
    // The mouse messages each window took from two clicks, on the plug-in
    // and on its child, and a move.
    auto clicks = [&] {
        Log().clear();
        for (int x : {25, 50}) {
            input::Mouse(WM_LBUTTONDOWN, x, x);
            input::Mouse(WM_LBUTTONUP, x, x);
            win::testing::AdvanceClock(1000);
        }
        input::Mouse(WM_MOUSEMOVE, 25, 25);
        Pump();
        std::vector<int> n(3);
        // Adds up mouse messages per window, in the order page, plugin, inner. Each comparison
        // adds 0 or 1.
        for (auto& r : Log())
            if (r.msg >= WM_MOUSEFIRST && r.msg <= WM_MOUSELAST)
                for (size_t i = 0; i < 3; ++i) n[i] += r.hwnd == who[i];
        return n;
    };
    // plugin takes a press, a release and the final move, 3 in all; inner takes its press and
    // release.
    EXPECT_EQ(clicks(), (std::vector<int>{0, 3, 2}));
    EnableWindow(page, FALSE);
    // Disabling the parent leaves the child's own flag alone, so input has to check the windows
    // above the target as well as the target.
    EXPECT_TRUE(IsWindowEnabled(plugin));
    EXPECT_EQ(clicks(), (std::vector<int>{0, 0, 0}));
    EnableWindow(page, TRUE);
    // A disabled child's clicks go to the window it lies in.
    EnableWindow(plugin, FALSE);
    // All five messages land on page, including the two aimed at inner, which lies within the
    // disabled plugin.
    EXPECT_EQ(clicks(), (std::vector<int>{5, 0, 0}));
    EnableWindow(plugin, TRUE);
    EXPECT_EQ(clicks(), (std::vector<int>{0, 3, 2}));
    // A window that holds the capture still gets what it captured.
    EnableWindow(page, FALSE);
    SetCapture(plugin);
    // The capture overrides both the hit test and the disabled parent, so plugin also takes the
    // click made over inner.
    EXPECT_EQ(clicks(), (std::vector<int>{0, 5, 0}));
    ReleaseCapture();
}

// Needs CS_DBLCLKS, which the fixture sets on the recording class; without that style a window
// gets plain presses.
TEST_F(Windows, SecondClickSoonAfterIsADoubleClick) {
    HWND a = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    input::Mouse(WM_LBUTTONDOWN, 10, 10);
    input::Mouse(WM_LBUTTONUP, 10, 10);
    win::testing::AdvanceClock(200);
    // A press 200 later and one pixel away still pairs with the first. After a wait of 2000 the
    // third press starts anew.
    input::Mouse(WM_LBUTTONDOWN, 11, 10);
    input::Mouse(WM_LBUTTONUP, 11, 10);
    win::testing::AdvanceClock(2000);
    input::Mouse(WM_LBUTTONDOWN, 11, 10);
    Pump();
    // Three presses give two WM_LBUTTONDOWN, because the second one arrives as WM_LBUTTONDBLCLK in
    // its place.
    EXPECT_EQ(CountOf(WM_LBUTTONDOWN, a), 2);
    EXPECT_EQ(CountOf(WM_LBUTTONDBLCLK, a), 1);
}

TEST_F(Windows, KeysGoToTheFocusAndBecomeCharacters) {
    HWND a = MakeWindow();
    SetFocus(a);
    input::Key(WM_KEYDOWN, VK_SHIFT);
    input::Key(WM_KEYDOWN, 'Q');
    input::Key(WM_KEYUP, 'Q');
    input::Key(WM_KEYUP, VK_SHIFT);
    // Shift is already up before Pump translates the Q, yet the character must be a capital. The
    // shift state therefore has to be the one from the moment the key went down.
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    Pump();
    ASSERT_EQ(CountOf(WM_CHAR, a), 1);
    for (auto& r : Log())
        if (r.msg == WM_CHAR) { EXPECT_EQ(r.wParam, WPARAM('Q')); }
}

TEST_F(Windows, SystemMetricsModelAHeadlessScreen) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetSystemMetrics(SM_CXMIN), 112);
    EXPECT_EQ(GetSystemMetrics(SM_CYMIN), 27);
    EXPECT_EQ(GetSystemMetrics(SM_CYVSCROLL), 16);
    EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
    // Indexes outside the known metrics answer 0.
    EXPECT_EQ(GetSystemMetrics(-1), 0);
    EXPECT_EQ(GetSystemMetrics(9999), 0);
    // A new screen size must also resize the desktop window.
    win::SetScreenSize(640, 480);
    RECT r;
    GetClientRect(GetDesktopWindow(), &r);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
}

TEST_F(Windows, ShowCursorKeepsTheDisplayCount) {
    // The count starts at 0 and each call answers the new value, so two hides need two shows to
    // get back to 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    EXPECT_NE(arrow, 0u);
    EXPECT_NE(arrow, LoadCursor(0, IDC_WAIT));
    EXPECT_EQ(LoadCursor(0, "NO SUCH CURSOR"), 0u);
    // SetCursor answers the cursor it replaces, and none was set before.
    EXPECT_EQ(SetCursor(arrow), 0u);
    EXPECT_EQ(GetCursor(), arrow);
}

// Every window call on window 0 or an id that is no window answers safely.
TEST_F(Windows, WindowZeroAndUnknownIdsAreSafe) {
    for (HWND bad : {HWND(0), HWND(0xDEADBEEF), HWND(2)}) {
        // The buffers start with nonzero contents, so the checks below can tell output that was
        // cleared from output left untouched.
        RECT r{1, 2, 3, 4};
        POINT p{5, 6};
        char buf[8] = "x";
        PAINTSTRUCT ps;
        MSG m;
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_FALSE(GetClientRect(bad, &r));
        // A failing GetClientRect still writes the rectangle and clears it; the 3 from above is
        // gone.
        EXPECT_EQ(r.right, 0);
        EXPECT_FALSE(GetWindowRect(bad, &r));
        EXPECT_FALSE(SetWindowPos(bad, 0, 1, 1, 1, 1, 0));
        EXPECT_FALSE(MoveWindow(bad, 1, 1, 1, 1, TRUE));
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        EXPECT_FALSE(InvalidateRect(bad, nullptr, TRUE));
        EXPECT_FALSE(ValidateRect(bad, nullptr));
        EXPECT_FALSE(GetUpdateRect(bad, &r, TRUE));
        EXPECT_FALSE(UpdateWindow(bad));
        EXPECT_EQ(SetWindowLongPtr(bad, GWLP_WNDPROC, 0), 0);
        EXPECT_EQ(GetWindowLongPtr(bad, GWL_STYLE), 0);
        EXPECT_EQ(SendMessage(bad, WM_USER, 0, 0), 0);
        EXPECT_EQ(DefWindowProc(bad, WM_GETTEXTLENGTH, 0, 0), 0);
        // Window 0 is left out, since posting to it is a valid call that queues a message for the
        // thread.
        if (bad) { EXPECT_FALSE(PostMessage(bad, WM_USER, 0, 0)); }
        // As a filter 0 means any window, so an unknown id takes its place here.
        EXPECT_FALSE(PeekMessage(&m, bad ? bad : 0xDEADBEEF, 0, 0, PM_REMOVE));
        // Window 0 is valid here too: it makes a timer that belongs to no window.
        if (bad) { EXPECT_EQ(SetTimer(bad, 1, 10, nullptr), 0u); }
        EXPECT_FALSE(KillTimer(bad, 1));
        EXPECT_EQ(SetCapture(bad), 0u);
        EXPECT_EQ(GetCapture(), 0u);
        EXPECT_EQ(SetFocus(bad), 0u);
        EXPECT_FALSE(SetWindowText(bad, "t"));
        EXPECT_EQ(GetWindowText(bad, buf, sizeof buf), 0);
        EXPECT_EQ(buf[0], 0);
        EXPECT_EQ(GetWindowTextLength(bad), 0);
        EXPECT_EQ(GetParent(bad), 0u);
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_FALSE(ClientToScreen(bad, &p));
        EXPECT_FALSE(ScreenToClient(bad, &p));
        // Unlike the rectangle, a point that cannot be mapped keeps its value.
        EXPECT_EQ(p.x, 5);
        EXPECT_EQ(BeginPaint(bad, &ps), 0u);
        EXPECT_FALSE(EndPaint(bad, &ps));
        EXPECT_FALSE(EnableWindow(bad, FALSE));
        EXPECT_FALSE(IsWindowEnabled(bad));
        EXPECT_FALSE(IsWindowVisible(bad));
        EXPECT_EQ(GetDlgItem(bad, 1), 0u);
        EXPECT_EQ(GetDlgItemText(bad, 1, buf, sizeof buf), 0u);
        EXPECT_FALSE(SetDlgItemText(bad, 1, "x"));
        EXPECT_FALSE(EndDialog(bad, 1));
        EXPECT_EQ(GetMenu(bad), 0u);
        EXPECT_FALSE(SetMenu(bad, 1));
        EXPECT_EQ(GetWindow(bad, GW_CHILD), 0u);
        EXPECT_FALSE(IsChild(bad, GetDesktopWindow()));
        EXPECT_FALSE(IsDialogMessage(bad, &m));
    }
    // The desktop cannot be destroyed, moved or hidden.
    EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
    EXPECT_FALSE(ShowWindow(GetDesktopWindow(), SW_HIDE));
    EXPECT_TRUE(IsWindow(GetDesktopWindow()));
}

TEST_F(Windows, ExtraBytesAndLongsAreBounded) {
    HWND w = MakeWindow();
    // The fixture gives the class 16 extra bytes, room for two values of 8 bytes at offsets 0 and
    // 8. A write at 12 would end at 20, so it is refused and reads back as 0.
    EXPECT_EQ(SetWindowLongPtr(w, 0, 1234), 0);
    EXPECT_EQ(GetWindowLongPtr(w, 0), 1234);
    EXPECT_EQ(SetWindowLongPtr(w, 8, 99), 0);
    EXPECT_EQ(GetWindowLongPtr(w, 8), 99);
    EXPECT_EQ(SetWindowLongPtr(w, 12, 5), 0);  // would run past the 16 extra bytes
    EXPECT_EQ(GetWindowLongPtr(w, 12), 0);
    EXPECT_EQ(SetWindowLongPtr(w, 1000, 5), 0);
    // This slot is separate from the extra bytes and needs no room in them.
    SetWindowLongPtr(w, GWLP_USERDATA, 42);
    EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 42);
}

int gPainted = 0;
void CountPaint(HWND) { ++gPainted; }

TEST_F(Windows, TheBackendHearsOfChangesAndPaints) {
    // A copy of the headless table with two hooks replaced, so the rest of the backend works as
    // before. Both hooks raise the same counter.
    backend::Backend b = backend::Headless();
    b.windowChanged = CountPaint;
    b.windowPainted = CountPaint;
    backend::SetBackend(&b);
    gPainted = 0;
    HWND w = MakeWindow();
    // Creation alone must report changes. Keeping that count lets the check after UpdateWindow
    // look for a further rise.
    int changes = gPainted;
    EXPECT_GT(changes, 0);
    UpdateWindow(w);
    EXPECT_GT(gPainted, changes);
    // b is local to this test, so it is taken out of use before it goes out of scope.
    backend::SetBackend(nullptr);
}

}  // namespace
