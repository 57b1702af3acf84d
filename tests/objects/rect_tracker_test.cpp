// The handles of a rectangle and the rectangle tracker: hits and resizes by
// table, the tracker's drags, its move-only form, its arrows, the click
// that ends it with its completion, and the player's handler routing its
// mouse messages and arrow keys to it.
#include <gtest/gtest.h>

#include "display/display_fixture.h"
#include "host/main_handler.h"
#include "host/mouse_handlers.h"
#include "host/player_globals.h"
#include "objects/rect_handles.h"
#include "objects/rect_tracker.h"
#include "platform/win/backend.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace {

// Checks the handle arithmetic on fixed numbers first, then the tracker that applies it to a
// caller's rectangle. The tracker tests start with StartRectTracker, then send messages either
// straight to RectTrackerMouseProc or through HandlePlayerMessage, which also covers the arrow
// keys. Results are read from what the tracker changes: the rectangle and picture variables it was
// given, the mouse capture, the pointer, GetTrackerState and the count of completions. The
// rectangle is 40 wide and 30 high, and the expected numbers below derive from its sides.
constexpr win::RECT kRect{20, 20, 60, 50};

TEST(RectHandles, HitsWithinThreePixels) {
    // Handles run clockwise from the top left corner, 1 to 8, with odd numbers for corners and
    // even ones for sides; 9 is the inside and 0 a miss. A corner wins over the sides that meet
    // there: (22, 22) is 2 pixels off and gives 1, while (23, 20) is 3 off and falls to the top
    // side, 2.
    const struct {
        int x, y, handle;
    } cases[] = {
        {20, 20, 1}, {22, 22, 1}, {17, 20, 0}, {23, 20, 2},  // 3 pixels off the corner is the edge
        {60, 50, 5}, {58, 48, 5}, {60, 20, 3}, {20, 50, 7}, {40, 18, 2}, {40, 52, 6},
        {62, 35, 4}, {18, 35, 8}, {40, 35, 9}, {40, 53, 0}, {63, 35, 0}, {10, 10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitRectHandle(kRect.left, kRect.top, kRect.right, kRect.bottom, c.x, c.y), c.handle)
            << c.x << "," << c.y;
}

TEST(RectHandles, ResizesMoveTheirSidesAndStopShortOfTheOpposite) {
    // A side handle ignores the other axis: handle 4 with (5, 9) moves only the right side, 60 to
    // 65. A side pushed past its opposite stops one pixel short of it, so handle 1 with (100, 100)
    // gives left 59 and top 49. Handle 9 shifts all four sides, and 0 returns the rectangle as it
    // was.
    const struct {
        int handle, dx, dy;
        win::RECT out;
    } cases[] = {
        {1, -5, -4, {15, 16, 60, 50}}, {2, -5, -4, {20, 16, 60, 50}},   {3, 5, -4, {20, 16, 65, 50}},
        {4, 5, 9, {20, 20, 65, 50}},   {5, 5, 4, {20, 20, 65, 54}},     {6, 5, 4, {20, 20, 60, 54}},
        {7, -5, 4, {15, 20, 60, 54}},  {8, -5, 4, {15, 20, 60, 50}},    {9, 7, -3, {27, 17, 67, 47}},
        {0, 7, 7, {20, 20, 60, 50}},   {1, 100, 100, {59, 49, 60, 50}}, {5, -100, -100, {20, 20, 21, 21}},
        {2, 0, 30, {20, 49, 60, 50}},  {8, 40, 0, {59, 20, 60, 50}},
    };
    for (const auto& c : cases) {
        // Left unset on purpose of the check: the resize has to fill in all four sides itself,
        // also for handle 0.
        win::RECT out;
        ResizeRectByHandle(kRect.left, kRect.top, kRect.right, kRect.bottom, &out, c.handle, c.dx, c.dy);
        EXPECT_EQ(out.left, c.out.left) << c.handle;
        EXPECT_EQ(out.top, c.out.top) << c.handle;
        EXPECT_EQ(out.right, c.out.right) << c.handle;
        EXPECT_EQ(out.bottom, c.out.bottom) << c.handle;
    }
}

TEST(RectHandles, ArrowsMoveOneOrTenPixels) {
    // Both start at 5, so the zeros expected below show that the axis which does not move is
    // written too.
    int dx = 5, dy = 5;
    EXPECT_EQ(ArrowKeyDelta(win::VK_RIGHT, 0, &dx, &dy), 1);
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(dy, 0);
    // The second argument selects the step: 0 gives one pixel, 1 gives ten.
    EXPECT_EQ(ArrowKeyDelta(win::VK_UP, 1, &dx, &dy), 1);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, -10);
    EXPECT_EQ(ArrowKeyDelta('A', 0, &dx, &dy), 0);
}

// A global because the completion is a plain function that cannot reach the fixture; SetUp resets
// it for the next test.
int gDone = 0;
win::INT_PTR CountDone(win::HWND, win::UINT, win::WPARAM, win::LPARAM) {
    ++gDone;
    return 0;
}

class RectTrackerTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        StartDisplay(32, 160, 100);
        gDone = 0;
        picture_ = win::CreateBitmap(8, 8, 1, 32, nullptr);
        // A fresh copy, since the tracker writes its drags into the rectangle it is given.
        rect_ = kRect;
    }
    // Calls the tracker's procedure directly, past the handler stack, so it can still be sent
    // messages after its handler is gone.
    int32_t Mouse(win::UINT message, int x, int y) { return RectTrackerMouseProc(message, window_, x, y); }
    win::RECT rect_;
    win::HBITMAP picture_ = 0;
};

TEST_F(RectTrackerTest, ADragResizesTheCallersRect) {
    ASSERT_EQ(StartRectTracker(&rect_, &picture_, CountDone, nullptr, 0), 1);
    EXPECT_TRUE(HasMouseHandler());
    // The returned value is 1 while no drag runs and 0 during one.
    EXPECT_EQ(GetTrackerState(nullptr, nullptr, nullptr, nullptr), 1u);
    EXPECT_EQ(Mouse(win::WM_LBUTTONDOWN, 60, 50), 1);
    EXPECT_EQ(win::GetCapture(), window_);
    uint32_t handle = 0;
    EXPECT_EQ(GetTrackerState(nullptr, nullptr, &handle, nullptr), 0u);
    EXPECT_EQ(handle, 5u);
    EXPECT_EQ(Mouse(win::WM_MOUSEMOVE, 70, 55), 1);
    // The second move must not add the whole distance from the press to an already moved side: 60
    // + 12 gives 72, not 70 + 12.
    EXPECT_EQ(Mouse(win::WM_MOUSEMOVE, 72, 56), 1);
    EXPECT_EQ(rect_.right, 72);
    EXPECT_EQ(rect_.bottom, 56);
    EXPECT_EQ(rect_.left, 20);
    EXPECT_EQ(Mouse(win::WM_LBUTTONUP, 72, 56), 1);
    EXPECT_EQ(win::GetCapture(), 0u);
    EXPECT_EQ(GetTrackerState(nullptr, nullptr, &handle, nullptr), 1u);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(Mouse(win::WM_LBUTTONUP, 72, 56), 0);  // no drag any more
    // Other messages answer their own number.
    EXPECT_EQ(Mouse(win::WM_RBUTTONDOWN, 1, 1), int32_t(win::WM_RBUTTONDOWN));
    EXPECT_EQ(gDone, 0);
}

TEST_F(RectTrackerTest, MoveOnlyMovesTheWholeRectFromACorner) {
    ASSERT_EQ(StartRectTracker(&rect_, &picture_, CountDone, nullptr, 1), 1);
    Mouse(win::WM_MOUSEMOVE, 20, 20);
    win::backend::PointerName shown;
    ASSERT_TRUE(win::backend::DescribePointer(win::GetCursor(), &shown));
    EXPECT_EQ(shown.systemId, 32646);  // the four-way sizing pointer
    // The press is on a corner, yet the move-only form shifts all sides by (5, 3) and keeps the
    // size at 40 by 30.
    Mouse(win::WM_LBUTTONDOWN, 20, 20);
    Mouse(win::WM_MOUSEMOVE, 25, 23);
    EXPECT_EQ(rect_.left, 25);
    EXPECT_EQ(rect_.top, 23);
    EXPECT_EQ(rect_.right, 65);
    EXPECT_EQ(rect_.bottom, 53);
    Mouse(win::WM_LBUTTONUP, 25, 23);
    // Over nothing, the arrow.
    Mouse(win::WM_MOUSEMOVE, 150, 90);
    EXPECT_EQ(win::GetCursor(), win::LoadCursor(0, win::IDC_ARROW));
}

// A click outside ends the tracker even without a drag: its handler goes,
// the picture is deleted and the caller's variable cleared, the completion
// runs once.
TEST_F(RectTrackerTest, AClickOutsideEndsItAndRunsTheCompletion) {
    ASSERT_EQ(StartRectTracker(&rect_, &picture_, CountDone, nullptr, 0), 1);
    EXPECT_EQ(IsRectTrackerActive(), 1);
    EXPECT_EQ(Mouse(win::WM_LBUTTONDOWN, 100, 80), 1);
    EXPECT_FALSE(HasMouseHandler());
    EXPECT_EQ(picture_, 0u);
    EXPECT_EQ(gDone, 1);
    EXPECT_EQ(IsRectTrackerActive(), 0);
    uint32_t ended = 0;
    GetTrackerState(nullptr, nullptr, nullptr, &ended);
    EXPECT_EQ(ended, 1u);
    // Without a picture a press does nothing.
    Mouse(win::WM_LBUTTONDOWN, 30, 30);
    EXPECT_EQ(gDone, 1);
}

TEST_F(RectTrackerTest, ThePlayersHandlerRoutesMouseAndArrowsToIt) {
    ASSERT_EQ(StartRectTracker(&rect_, &picture_, CountDone, nullptr, 0), 1);
    // Starts at 7 so that the 0 below proves the handler stored a result.
    win::LRESULT result = 7;
    EXPECT_EQ(HandlePlayerMessage(window_, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(40, 35), &result), 1);
    EXPECT_EQ(result, 0);
    HandlePlayerMessage(window_, win::WM_MOUSEMOVE, win::MK_LBUTTON, win::MAKELPARAM(43, 37));
    HandlePlayerMessage(window_, win::WM_LBUTTONUP, 0, win::MAKELPARAM(43, 37));
    EXPECT_EQ(rect_.left, 23);
    EXPECT_EQ(rect_.top, 22);
    HandlePlayerMessage(window_, win::WM_KEYDOWN, win::VK_LEFT, 0);
    EXPECT_EQ(rect_.left, 22);
    // Shift counts through its own key message, so it must come before the arrow: top then goes
    // from 22 to 32, ten pixels instead of one.
    HandlePlayerMessage(window_, win::WM_KEYDOWN, win::VK_SHIFT, 0);
    HandlePlayerMessage(window_, win::WM_KEYDOWN, win::VK_DOWN, 0);
    EXPECT_EQ(rect_.top, 32);
    EXPECT_EQ(rect_.bottom - rect_.top, 30);
    HandlePlayerMessage(window_, win::WM_KEYUP, win::VK_SHIFT, 0);
    // The click outside goes to the tracker too: it ends.
    HandlePlayerMessage(window_, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(150, 95));
    EXPECT_EQ(gDone, 1);
    EXPECT_FALSE(HasMouseHandler());
    // Then the arrows are the card's again.
    HandlePlayerMessage(window_, win::WM_KEYDOWN, win::VK_LEFT, 0);
    EXPECT_EQ(rect_.left, 22);
}

TEST_F(RectTrackerTest, ItsStateCanBeSetAndRead) {
    ASSERT_EQ(StartRectTracker(&rect_, &picture_, nullptr, nullptr, 0), 1);
    const uint32_t idle = 0, handle = 4;
    const win::RECT moved{1, 2, 3, 4};
    const win::POINT at{9, 8};
    // The new rectangle goes through to the caller's variable, so rect_.bottom reads 4 afterwards.
    SetTrackerState(&idle, &moved, &at, &handle, nullptr);
    win::RECT r;
    win::POINT p;
    uint32_t h = 0, ended = 0;
    EXPECT_EQ(GetTrackerState(&r, &p, &h, &ended), 0u);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(rect_.bottom, 4);
    EXPECT_EQ(p.x, 9);
    EXPECT_EQ(h, 4u);
    EXPECT_EQ(ended, 1u);
    // A full handler stack refuses it.
    PopMouseHandler();
    // The tracker's own handler was popped first; these six fill the stack, and the next start
    // must return 0.
    for (int i = 0; i < 6; ++i) PushMouseHandler([](win::UINT, win::WPARAM, win::LPARAM, int32_t) { return 0; });
    EXPECT_EQ(StartRectTracker(&rect_, &picture_, nullptr, nullptr, 0), 0);
}

}  // namespace
