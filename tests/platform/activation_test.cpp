// How a click activates a window (the window's answer to WM_MOUSEACTIVATE
// and WA_CLICKACTIVE), how a window's procedure changes a request to place
// or show it (WM_WINDOWPOSCHANGING), and what a window DC draws on.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/backend.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "window_fixture.h"

using namespace win;

namespace {

// What ClickProc returns for WM_MOUSEACTIVATE. A test sets it before the click, and SetUp puts it
// back to MA_ACTIVATE.
LRESULT gMouseAnswer = MA_ACTIVATE;
// Messages in order of arrival, from whichever window uses ClickProc. The handle is not kept, so a
// test with two such windows has to tell their entries apart by the second value.
std::vector<std::pair<UINT, WPARAM>> gSeen;
// A show request that this window turns into a hide.
HWND gRefusesShow = 0;

// The answer to WM_MOUSEACTIVATE is returned without DefWindowProc, so the test alone decides it.
// Activation and button messages are noted and then go on to the default handling.
LRESULT ClickProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_MOUSEACTIVATE: gSeen.emplace_back(msg, wp); return gMouseAnswer;
    // The low word holds the kind of activation; the high word carries the minimized state and
    // would spoil the comparison.
    case WM_ACTIVATE: gSeen.emplace_back(msg, LOWORD(wp)); break;
    case WM_LBUTTONDOWN: gSeen.emplace_back(msg, 0); break;
    case WM_WINDOWPOSCHANGING:
        if (hwnd == gRefusesShow) {
            auto* wp2 = reinterpret_cast<WINDOWPOS*>(lp);
            // The show bit is cleared as the hide bit is set, so the request never carries both.
            if (wp2->flags & SWP_SHOWWINDOW) wp2->flags = (wp2->flags & ~SWP_SHOWWINDOW) | SWP_HIDEWINDOW;
            // x counts only when the request moves the window, so a request with SWP_NOMOVE is
            // left alone.
            if (!(wp2->flags & SWP_NOMOVE)) wp2->x += 5;
        }
        return 0;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

class Activation : public wintest::WindowTest {
protected:
    // The globals outlive a test, so each one starts with an empty log, the activating answer and
    // no window that refuses to show.
    void SetUp() override {
        WindowTest::SetUp();
        gSeen.clear();
        gMouseAnswer = MA_ACTIVATE;
        gRefusesShow = 0;
        WNDCLASS wc;
        wc.lpfnWndProc = ClickProc;
        wc.lpszClassName = "ClickProbe";
        RegisterClass(&wc);
    }
    // At x 10 and x 300 two of these windows span 10 to 110 and 300 to 400, so neither covers the
    // other.
    HWND Make(int x, DWORD style = WS_POPUP | WS_VISIBLE) {
        return CreateWindowEx(0, "ClickProbe", "", style, x, 10, 100, 80, 0, 0, 0, nullptr);
    }
    // Takes client coordinates but feeds the input in screen coordinates; nothing is checked until
    // Pump has dispatched the press and release.
    void Click(HWND hwnd, int x, int y) {
        POINT p{x, y};
        ClientToScreen(hwnd, &p);
        input::Mouse(WM_LBUTTONDOWN, p.x, p.y);
        input::Mouse(WM_LBUTTONUP, p.x, p.y);
        Pump();
    }
};

TEST_F(Activation, TheClickedWindowSaysWhetherTheClickActivatesItAndGoesOn) {
    const struct {
        LRESULT answer;
        bool activated, delivered;
    } cases[] = {
        {MA_ACTIVATE, true, true},
        {MA_ACTIVATEANDEAT, true, false},
        {MA_NOACTIVATE, false, true},
        {MA_NOACTIVATEANDEAT, false, false},
    };
    for (const auto& c : cases) {
        HWND other = Make(300);
        HWND clicked = Make(10);
        SetActiveWindow(other);
        // Creating the windows and activating the other one also logs messages; they must not
        // count as the click's.
        gSeen.clear();
        gMouseAnswer = c.answer;
        Click(clicked, 20, 20);
        EXPECT_EQ(GetActiveWindow() == clicked, c.activated) << c.answer;
        std::vector<std::pair<UINT, WPARAM>> expected = {{WM_MOUSEACTIVATE, WPARAM(clicked)}};
        // Activated by the click, the window hears so.
        if (c.activated) expected.emplace_back(WM_ACTIVATE, WA_CLICKACTIVE);
        if (c.delivered) expected.emplace_back(WM_LBUTTONDOWN, 0);
        std::vector<std::pair<UINT, WPARAM>> got;
        // Both windows share ClickProc, so the other window's loss of activation is logged too. It
        // is filtered out because just the clicked window's messages are compared.
        for (const auto& s : gSeen)
            if (!(s.first == WM_ACTIVATE && s.second == WA_INACTIVE)) got.push_back(s);
        EXPECT_EQ(got, expected) << c.answer;
        // On the active window a click asks nothing.
        gSeen.clear();
        // After the two MA_NOACTIVATE answers the clicked window is still inactive, so it is
        // activated by hand before the second click.
        SetActiveWindow(clicked);
        gSeen.clear();
        Click(clicked, 20, 20);
        for (const auto& s : gSeen) { EXPECT_NE(s.first, UINT(WM_MOUSEACTIVATE)); }
        DestroyWindow(clicked);
        DestroyWindow(other);
    }
}

TEST_F(Activation, AChildsParentAnswersForItAndOtherwiseTheClickActivates) {
    HWND other = Make(300);
    HWND parent = Make(10);
    HWND child = CreateWindowEx(0, "Recorder", "", WS_CHILD | WS_VISIBLE, 5, 5, 40, 40, parent, 0, 0, nullptr);
    SetActiveWindow(other);
    gMouseAnswer = MA_NOACTIVATEANDEAT;
    gSeen.clear();
    // The point (10, 10) lies inside the child, which covers 5 to 45 both ways. The child has no
    // answer of its own, so the parent's MA_NOACTIVATEANDEAT both keeps the other window active
    // and withholds the press from the child.
    Click(parent, 10, 10);  // on the child
    EXPECT_EQ(GetActiveWindow(), other);
    EXPECT_EQ(wintest::CountOf(WM_LBUTTONDOWN, child), 0);
    // A parent that leaves it to the default: the click activates.
    DestroyWindow(parent);
    HWND plain = MakeWindow(WS_POPUP | WS_VISIBLE, 10, 10, 100, 80);
    HWND kid = CreateWindowEx(0, "Recorder", "", WS_CHILD | WS_VISIBLE, 5, 5, 40, 40, plain, 0, 0, nullptr);
    SetActiveWindow(other);
    Click(plain, 10, 10);
    // The press goes to the child, but activation goes to its top-level window.
    EXPECT_EQ(GetActiveWindow(), plain);
    EXPECT_EQ(wintest::CountOf(WM_LBUTTONDOWN, kid), 1);
}

TEST_F(Activation, AWindowsProcedureChangesARequestToPlaceOrShowIt) {
    HWND w = Make(10, WS_POPUP);
    // Set after creation, so ClickProc alters just the requests that follow.
    gRefusesShow = w;
    ShowWindow(w, SW_SHOW);
    EXPECT_FALSE(IsWindowVisible(w));
    SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    EXPECT_FALSE(IsWindowVisible(w));
    SetWindowPos(w, 0, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(w, &r);
    // ClickProc added 5 to the requested 40 and left the y of 50 as it was.
    EXPECT_EQ(r.left, 45);
    EXPECT_EQ(r.top, 50);
    gRefusesShow = 0;
    ShowWindow(w, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(w));
}

TEST_F(Activation, AWindowDCCountsFromTheFramesCornerAndDrawsOnlyOnTheClient) {
    HWND w = MakeWindow(WS_POPUP | WS_BORDER | WS_VISIBLE, 10, 10, 100, 80);
    HDC client = GetDC(w);
    RECT all{0, 0, 200, 200};
    // The rectangle is larger than the client area and is clipped to it, leaving a white ground
    // for the black marks.
    FillRect(client, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(w, client);
    HDC dc = GetWindowDC(w);
    // The frame's first row and the client's first pixel, in window coordinates.
    RECT frame{0, 0, 98, 1};
    FillRect(dc, &frame, HBRUSH(GetStockObject(BLACK_BRUSH)));
    // With a border one pixel wide, window point (1, 1) is client point (0, 0).
    RECT corner{1, 1, 2, 2};
    FillRect(dc, &corner, HBRUSH(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(w, dc);
    client = GetDC(w);
    EXPECT_EQ(GetPixel(client, 0, 0), RGB(0, 0, 0));
    // Had the DC counted from the client's corner, the frame rectangle would have blackened this
    // pixel, and the corner square the one at (1, 1).
    EXPECT_EQ(GetPixel(client, 5, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(client, 1, 1), RGB(255, 255, 255));
    ReleaseDC(w, client);
}

}  // namespace
