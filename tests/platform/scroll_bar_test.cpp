/*
 * Drives a vertical scroll bar control with mouse messages and checks what its parent is told. The
 * fixture creates a parent window and a bar of known size, and the parent's window procedure
 * records each WM_VSCROLL in gScrolls. Tests set the range and position first, because the thumb's
 * place, and so the meaning of a click, follows from them.
 */
#include "platform/win/controls/scroll_bar.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

using namespace win;

namespace {

// Kept outside the fixture because the window procedure is a plain function; SetUp empties it for
// each test.
std::vector<std::pair<WORD, int>> gScrolls;

// The low word carries the scroll code and the high word the position, which is sign-extended
// through int16_t so that negative positions survive.
LRESULT ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_VSCROLL) gScrolls.push_back({LOWORD(wp), int(int16_t(HIWORD(wp)))});
    return DefWindowProc(w, m, wp, lp);
}

class ScrollBarTest : public ::testing::Test {
protected:
    HWND parent = 0, bar = 0;
    void SetUp() override {
        gScrolls.clear();
        WNDCLASS wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "ScrollBarParent";
        RegisterClass(&wc);
        parent = CreateWindowEx(0, "ScrollBarParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, 0, 0, 0, nullptr);
        // 16 wide, 116 long: arrows of 16, a track of 84, a thumb of 16.
        bar = CreateWindowEx(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 16, 116, parent, HMENU(50),
                             0, nullptr);
        ASSERT_NE(bar, 0u);
    }
    // Sends both halves of a click, since the release is what brings SB_ENDSCROLL.
    void Click(int y) {
        SendMessage(bar, WM_LBUTTONDOWN, 0, MAKELPARAM(8, y));
        SendMessage(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, y));
    }
};

TEST_F(ScrollBarTest, ThePositionStaysInTheRange) {
    EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 0, 10, FALSE));
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 4, FALSE), 0);
    // The return value is the previous position, 4; the requested 40 is held to 10.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 40, FALSE), 4);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    SetScrollPos(bar, SB_CTL, -3, FALSE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    SetScrollPos(bar, SB_CTL, 9, FALSE);
    SetScrollRange(bar, SB_CTL, 0, 5, FALSE);  // the position follows a smaller range
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 5);
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 5);
    // Only control scroll bars exist.
    EXPECT_FALSE(SetScrollRange(parent, SB_VERT, 0, 5, FALSE));
}

TEST_F(ScrollBarTest, ArrowsTrackAndThumbSendTheirCodes) {
    SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
    SetScrollPos(bar, SB_CTL, 5, FALSE);
    Click(4);    // the upper arrow
    Click(112);  // the lower arrow
    Click(20);   // the track above the thumb (at 16 + 34 = 50)
    Click(90);   // below it
    // The position stays 5 throughout because the parent only records the requests. The thumb
    // therefore stays at 16 + (84 - 16) x 5 / 10 = 50 for each click.
    const std::vector<std::pair<WORD, int>> clicks = {{SB_LINEUP, 5},    {SB_ENDSCROLL, 0}, {SB_LINEDOWN, 5},
                                                      {SB_ENDSCROLL, 0}, {SB_PAGEUP, 5},    {SB_ENDSCROLL, 0},
                                                      {SB_PAGEDOWN, 5},  {SB_ENDSCROLL, 0}};
    EXPECT_EQ(gScrolls, clicks);
    gScrolls.clear();
    // The thumb dragged to the end of the track.
    SendMessage(bar, WM_LBUTTONDOWN, 0, MAKELPARAM(8, 58));
    // The press at 58 took hold of the thumb, which covers 50 to 65. A y of 200 lies beyond the
    // bar's 116, so the tracked position stops at the range's end, 10.
    SendMessage(bar, WM_MOUSEMOVE, 0, MAKELPARAM(8, 200));
    SendMessage(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, 200));
    const std::vector<std::pair<WORD, int>> drag = {{SB_THUMBTRACK, 10}, {SB_THUMBPOSITION, 10}, {SB_ENDSCROLL, 0}};
    EXPECT_EQ(gScrolls, drag);
}

TEST_F(ScrollBarTest, AnEmptyRangeHasNoThumbOrPages) {
    SetScrollRange(bar, SB_CTL, 0, 0, FALSE);
    Click(60);
    // Not even SB_ENDSCROLL is sent for a click on the track when the range is empty; the arrows
    // still work.
    EXPECT_TRUE(gScrolls.empty());
    Click(4);
    ASSERT_FALSE(gScrolls.empty());
    EXPECT_EQ(gScrolls[0].first, SB_LINEUP);
}

}  // namespace
