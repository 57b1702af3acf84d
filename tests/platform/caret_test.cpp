// The caret: drawn by inverting its rectangle on the owner's surface,
// blinking on the owner's timer, hidden by a count, taken off the window
// while it paints, and gone with its window.
#include <vector>

#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/window_dc.h"
#include "platform/win/system/clock.h"
#include "platform/win/windows/caret.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "window_fixture.h"

using namespace win;

namespace {

constexpr COLORREF kPaper = RGB(10, 200, 30), kInverted = RGB(245, 55, 225);

class Carets : public wintest::WindowTest {
protected:
    HWND Painted() {
        HWND w = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 60);
        Pump();  // its first paint
        HDC dc = GetDC(w);
        HBRUSH b = CreateSolidBrush(kPaper);
        RECT all{0, 0, 100, 60};
        FillRect(dc, &all, b);
        DeleteObject(b);
        ReleaseDC(w, dc);
        return w;
    }
    // Which pixels of the row y (0..99) are inverted.
    static std::vector<int> Inverted(HWND w, int y) {
        std::vector<int> xs;
        HDC dc = GetDC(w);
        for (int x = 0; x < 100; ++x)
            if (win::testing::SurfaceColor(dc, x, y) == kInverted) xs.push_back(x);
        ReleaseDC(w, dc);
        return xs;
    }
    static bool Drawn() { return win::testing::GetCaretState().drawn; }
};

TEST_F(Carets, AShownCaretInvertsItsRectAndBlinksOnItsOwnersTimer) {
    HWND w = Painted();
    ASSERT_TRUE(CreateCaret(w, 0, 2, 10));
    ASSERT_TRUE(SetCaretPos(20, 5));
    // A new caret is hidden until shown.
    EXPECT_FALSE(win::testing::GetCaretState().shown);
    EXPECT_TRUE(Inverted(w, 8).empty());
    ASSERT_TRUE(ShowCaret(w));
    EXPECT_EQ(Inverted(w, 8), (std::vector<int>{20, 21}));
    EXPECT_EQ(Inverted(w, 4), std::vector<int>{});
    EXPECT_EQ(Inverted(w, 14), (std::vector<int>{20, 21}));
    EXPECT_EQ(Inverted(w, 15), std::vector<int>{});
    // Every blink period it goes and comes back.
    const UINT blink = GetCaretBlinkTime();
    EXPECT_EQ(blink, 530u);
    win::testing::AdvanceClock(blink - 1);
    Pump();
    EXPECT_TRUE(Drawn());
    win::testing::AdvanceClock(1);
    Pump();
    EXPECT_FALSE(Drawn());
    EXPECT_TRUE(Inverted(w, 8).empty());
    win::testing::AdvanceClock(blink);
    Pump();
    EXPECT_TRUE(Drawn());
    // Moving it restores where it was and draws it at once where it goes.
    ASSERT_TRUE(SetCaretPos(50, 30));
    EXPECT_TRUE(Inverted(w, 8).empty());
    EXPECT_EQ(Inverted(w, 35), (std::vector<int>{50, 51}));
    POINT at;
    ASSERT_TRUE(GetCaretPos(&at));
    EXPECT_EQ(at.x, 50);
    EXPECT_EQ(at.y, 30);
    // Destroying it leaves the window as it was.
    ASSERT_TRUE(DestroyCaret());
    EXPECT_TRUE(Inverted(w, 35).empty());
    EXPECT_EQ(win::testing::GetCaretState().owner, 0u);
    EXPECT_FALSE(DestroyCaret());
    EXPECT_FALSE(SetCaretPos(1, 1));
}

TEST_F(Carets, HidingCountsAndOnlyTheOwnerShowsOrHides) {
    HWND w = Painted();
    HWND other = MakeWindow(WS_POPUP | WS_VISIBLE, 200, 0, 50, 50);
    ASSERT_TRUE(CreateCaret(w, 0, 0, 0));
    // Zero sizes take the border's metrics.
    EXPECT_EQ(win::testing::GetCaretState().width, GetSystemMetrics(SM_CXBORDER));
    EXPECT_EQ(win::testing::GetCaretState().height, GetSystemMetrics(SM_CYBORDER));
    EXPECT_FALSE(ShowCaret(other));
    EXPECT_FALSE(HideCaret(other));
    ASSERT_TRUE(ShowCaret(0));
    EXPECT_TRUE(Drawn());
    // Shown already: another show does not stack up.
    EXPECT_FALSE(ShowCaret(w));
    ASSERT_TRUE(HideCaret(w));
    ASSERT_TRUE(HideCaret(0));
    EXPECT_FALSE(Drawn());
    // Hidden, it does not blink.
    win::testing::AdvanceClock(2000);
    Pump();
    EXPECT_FALSE(Drawn());
    ASSERT_TRUE(ShowCaret(w));
    EXPECT_FALSE(win::testing::GetCaretState().shown);
    ASSERT_TRUE(ShowCaret(w));
    EXPECT_TRUE(win::testing::GetCaretState().shown);
    EXPECT_TRUE(Drawn());
    EXPECT_FALSE(CreateCaret(0, 0, 1, 1));
    EXPECT_FALSE(CreateCaret(w, 1, 1, 1));  // only solid carets
}

TEST_F(Carets, APaintOfTheOwnerTakesTheCaretOffAndPutsItBack) {
    HWND w = Painted();
    ASSERT_TRUE(CreateCaret(w, 0, 3, 6));
    SetCaretPos(10, 10);
    ShowCaret(w);
    InvalidateRect(w, nullptr, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    EXPECT_FALSE(Drawn());
    EXPECT_TRUE(Inverted(w, 12).empty());
    // What the paint draws under it is what the caret inverts afterwards.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT all{0, 0, 100, 60};
    FillRect(dc, &all, white);
    DeleteObject(white);
    EndPaint(w, &ps);
    EXPECT_TRUE(Drawn());
    HDC check = GetDC(w);
    EXPECT_EQ(win::testing::SurfaceColor(check, 11, 12), RGB(0, 0, 0));
    EXPECT_EQ(win::testing::SurfaceColor(check, 13, 12), RGB(255, 255, 255));
    ReleaseDC(w, check);
    // Another window's paint leaves it alone.
    HWND other = MakeWindow(WS_POPUP | WS_VISIBLE, 200, 0, 50, 50);
    Pump();
    InvalidateRect(other, nullptr, FALSE);
    BeginPaint(other, &ps);
    EXPECT_TRUE(Drawn());
    EndPaint(other, &ps);
    EXPECT_TRUE(Drawn());
}

TEST_F(Carets, TheCaretGoesWithItsWindowAndItsTimer) {
    HWND w = Painted();
    ASSERT_TRUE(CreateCaret(w, 0, 1, 5));
    ShowCaret(w);
    ASSERT_TRUE(Drawn());
    DestroyWindow(w);
    EXPECT_EQ(win::testing::GetCaretState().owner, 0u);
    EXPECT_FALSE(ShowCaret(0));
    EXPECT_FALSE(GetCaretPos(nullptr));
    win::testing::AdvanceClock(2000);
    EXPECT_EQ(Pump(), 0);
    // A new caret for another window replaces the old one there.
    HWND a = Painted();
    HWND b = MakeWindow(WS_POPUP | WS_VISIBLE, 200, 0, 50, 50);
    CreateCaret(a, 0, 2, 2);
    ShowCaret(a);
    ASSERT_TRUE(Drawn());
    CreateCaret(b, 0, 2, 2);
    EXPECT_TRUE(Inverted(a, 0).empty());
    EXPECT_EQ(win::testing::GetCaretState().owner, b);
    EXPECT_FALSE(win::testing::GetCaretState().shown);
}

TEST_F(Carets, TheBlinkTimeCanChange) {
    HWND w = Painted();
    EXPECT_FALSE(SetCaretBlinkTime(0));
    ASSERT_TRUE(SetCaretBlinkTime(100));
    CreateCaret(w, 0, 1, 5);
    ShowCaret(w);
    win::testing::AdvanceClock(100);
    Pump();
    EXPECT_FALSE(Drawn());
    win::testing::AdvanceClock(100);
    Pump();
    EXPECT_TRUE(Drawn());
}

}  // namespace
