// The rectangular selection and the floating picture: its states from
// Paste to the put-down, the arrows with their one undo and their limit,
// the click, Enter and the card change that put a pasted picture down and
// give the tool back, the rubber band that lifts a rectangle, the handle
// drags (far outside the card too), Ctrl's copy, Cut, the repaint that
// shows it, the dashed frames, flips against ImageMagick, scaling and the
// turn into a masked selection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/undo.h"
#include "host/main_handler.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "objects/button_fixture.h"
#include "objects/masked_selection.h"
#include "objects/selection.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/win/backend.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/picture_bits.h"
#include "support/png_picture.h"
#include "support/temp_folder.h"

using button_fixture::kH;
using button_fixture::kW;

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

using picture_bits::Bitmap;

uint32_t Colour(win::HBITMAP b, int x, int y) { return Rgb(win::testing::SurfaceColor(b, x, y)); }

uint16_t UndoKind() {
    HandleLock l(gUndo);
    return l && gUndoCount ? GetNative16(l.get() + undo_record::kKind) : 0xFFFF;
}

class SelectionTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        StartDisplay(32, kW, kH);
        LoadStack(button_fixture::GreenCard());
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 1);
        InitUndo();
    }
    // A red 20 x 10 picture pasted at (30, 40), as Paste leaves it.
    void Paste() {
        SetCurrentTool(13);
        BeginFloatingPicture(Bitmap(20, 10, [](int, int) { return kRed; }), 30, 40);
        SetSelectionReturnTool(18);
    }
    void Key(int vk, int shift = 0) { SelectionKeyDown(window_, vk, shift); }
    static win::RECT Sel() { return gFloating.selRect; }
};

TEST_F(SelectionTest, AnArrowWithoutASelectionIsNotTaken) {
    EXPECT_EQ(SelectionKeyDown(window_, win::VK_RIGHT, 0), 0);
    EXPECT_EQ(gFloating.keyMoving, 0u);
    Paste();
    EXPECT_EQ(SelectionKeyDown(window_, 'A', 0), 0);
    EXPECT_EQ(SelectionKeyDown(window_, win::VK_RIGHT, 0), 1);
}

TEST_F(SelectionTest, ArrowsMoveByOneOrTenWithOneUndoAndKeyUpLeavesItFloating) {
    Paste();
    ClearCardChanged();
    Key(win::VK_RIGHT);
    EXPECT_EQ(gFloating.keyMoving, 1u);
    EXPECT_EQ(gFloating.active, 0u);
    EXPECT_EQ(UndoKind(), 5);  // a move
    EXPECT_TRUE(IsCardChanged());
    // A later key of the same move records nothing: a mark put in the
    // record stays.
    {
        HandleLock l(gUndo);
        PutNative32(l.get() + undo_record::kValue1, 0xC0FFEE);
    }
    Key(win::VK_RIGHT, 1);
    Key(win::VK_DOWN);
    {
        HandleLock l(gUndo);
        EXPECT_EQ(GetNative32(l.get() + undo_record::kValue1), 0xC0FFEEu);
    }
    EXPECT_EQ(gFloating.dragRect.left, 41);
    EXPECT_EQ(gFloating.dragRect.top, 41);
    // The window shows it at its new place, the card where it was.
    EXPECT_EQ(WindowColour(41, 41), kRed);
    EXPECT_EQ(WindowColour(35, 45), kGreen);
    SelectionKeyUp(window_);
    EXPECT_EQ(gFloating.keyMoving, 0u);
    EXPECT_EQ(gFloating.active, 1u);
    EXPECT_EQ(Sel().left, 41);
    EXPECT_EQ(Sel().right, 61);
    EXPECT_EQ(win::GetCursor(), win::LoadCursor(0, win::IDC_ARROW));
    EXPECT_EQ(GetCurrentTool(), 13u);
    // Still floating: the card picture is untouched.
    EXPECT_EQ(ScreenColour(45, 45), 0x00FF00u);
}

TEST_F(SelectionTest, TheKeyOffsetStopsGrowingAtTwentyThousandAndFarStepsCostNothing) {
    Paste();
    const size_t objects = win::testing::LiveObjectCount();
    for (int i = 0; i < 2100; ++i) {
        Key(win::VK_RIGHT, 1);
        Key(win::VK_UP, 1);
    }
    EXPECT_EQ(gFloating.keyOffset.x, 20000);
    EXPECT_EQ(gFloating.keyOffset.y, -20000);
    EXPECT_EQ(gFloating.dragRect.left, 20030);
    EXPECT_LE(win::testing::LiveObjectCount(), objects + 2);
    // The card shows no trace of it.
    EXPECT_EQ(WindowColour(35, 45), kGreen);
    SelectionKeyUp(window_);
    EXPECT_EQ(Sel().left, 20030);
}

TEST_F(SelectionTest, AClickBesideAPastedPictureCommitsItWithItsUndoAndGivesTheToolBack) {
    Paste();
    EXPECT_EQ(GetCurrentTool(), 13u);
    Key(win::VK_RIGHT, 1);
    SelectionKeyUp(window_);
    SelectionMouseDown(window_, 150, 90, win::MK_LBUTTON);
    SelectionMouseUp(window_);
    EXPECT_EQ(gFloating.picture, 0u);
    EXPECT_EQ(gFloating.active, 0u);
    EXPECT_EQ(gFloating.rubberBand, 0u);
    EXPECT_EQ(GetCurrentTool(), 18u);
    EXPECT_EQ(UndoKind(), 7);  // the put-down
    EXPECT_TRUE(IsCardChanged());
    EXPECT_EQ(ScreenColour(40, 40), kRed);
    EXPECT_EQ(ScreenColour(59, 49), kRed);
    EXPECT_EQ(ScreenColour(39, 45), kGreen);
    EXPECT_EQ(WindowColour(40, 40), kRed);
}

TEST_F(SelectionTest, TheMainHandlerRoutesTheMouseAndEnterToThePastedPicture) {
    Paste();
    win::LRESULT r = 0;
    // Enter puts it down before any default button is pressed.
    HandlePlayerMessage(window_, win::WM_CHAR, win::VK_RETURN, 0, &r);
    EXPECT_EQ(gFloating.picture, 0u);
    EXPECT_EQ(GetCurrentTool(), 18u);
    EXPECT_EQ(ScreenColour(35, 45), kRed);
    Paste();
    // A press inside drags it; a press beside it puts it down.
    HandlePlayerMessage(window_, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(35, 45), &r);
    EXPECT_EQ(gFloating.handle, 9u);
    HandlePlayerMessage(window_, win::WM_MOUSEMOVE, win::MK_LBUTTON, win::MAKELPARAM(45, 45), &r);
    HandlePlayerMessage(window_, win::WM_LBUTTONUP, 0, win::MAKELPARAM(45, 45), &r);
    EXPECT_EQ(Sel().left, 40);
    EXPECT_EQ(gFloating.active, 1u);
    HandlePlayerMessage(window_, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5), &r);
    HandlePlayerMessage(window_, win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5), &r);
    EXPECT_EQ(gFloating.picture, 0u);
    EXPECT_EQ(GetCurrentTool(), 18u);
    EXPECT_EQ(ScreenColour(41, 41), kRed);
}

TEST_F(SelectionTest, LeavingTheCardPutsThePictureDown) {
    Paste();
    SaveCardEdits();
    EXPECT_EQ(gFloating.picture, 0u);
    EXPECT_EQ(GetCurrentTool(), 18u);
    EXPECT_EQ(ScreenColour(30, 40), kRed);
}

TEST_F(SelectionTest, TheRepaintShowsTheFloatingPicture) {
    Paste();
    RefreshCardRect(window_, 0, 0, kW, kH);
    EXPECT_EQ(WindowColour(30, 40), kRed);
    EXPECT_EQ(WindowColour(49, 49), kRed);
    EXPECT_EQ(WindowColour(50, 40), kGreen);
    // Not the card's: a repaint after it goes shows the card again.
    DropFloating(window_);
    RefreshCardRect(window_, 0, 0, kW, kH);
    EXPECT_EQ(WindowColour(30, 40), kGreen);
    EXPECT_EQ(GetCurrentTool(), 18u);
}

TEST_F(SelectionTest, ARubberBandLiftsItsRectangleAndFillsTheHole) {
    SetCurrentTool(13);
    // A blue block on the green card to lift.
    win::HDC screen = GetScreenDC(0);
    win::HBRUSH blue = win::CreateSolidBrush(win::RGB(0, 0, 255));
    const win::RECT block{20, 20, 40, 30};
    win::FillRect(screen, &block, blue);
    win::DeleteObject(blue);
    ReleaseScreenDC();
    // A rubber band of no width selects nothing.
    SelectionMouseDown(window_, 10, 10, win::MK_LBUTTON);
    SelectionMouseMove(window_, 10, 50);
    SelectionMouseUp(window_);
    EXPECT_EQ(gFloating.active, 0u);
    EXPECT_EQ(gFloating.picture, 0u);
    // From the right to the left: normalised. The hole takes the colour
    // under the press.
    SelectionMouseDown(window_, 40, 30, win::MK_LBUTTON);
    EXPECT_EQ(gFloating.rubberBand, 1u);
    SelectionMouseMove(window_, 30, 25);
    SelectionMouseMove(window_, 20, 20);
    SelectionMouseUp(window_);
    ASSERT_EQ(gFloating.active, 1u);
    EXPECT_EQ(Sel().left, 20);
    EXPECT_EQ(Sel().top, 20);
    EXPECT_EQ(Sel().right, 40);
    EXPECT_EQ(Sel().bottom, 30);
    ASSERT_NE(gFloating.picture, 0u);
    EXPECT_EQ(Colour(gFloating.picture, 0, 0), kBlue);
    EXPECT_EQ(Colour(gFloating.picture, 19, 9), kBlue);
    EXPECT_EQ(ScreenColour(25, 25), kGreen);
    EXPECT_NE(gFloating.undoPicture, 0u);
    // Cut takes it to the clipboard; the hole stays.
    ASSERT_EQ(SelectionEditCommand(window_, 151), 1);
    EXPECT_EQ(gFloating.picture, 0u);
    EXPECT_EQ(UndoKind(), 8);
    EXPECT_TRUE(win::IsClipboardFormatAvailable(win::CF_DIB));
    EXPECT_EQ(ScreenColour(25, 25), kGreen);
    EXPECT_EQ(GetCurrentTool(), 13u);
}

TEST_F(SelectionTest, ShiftDragsASquareBand) {
    SetCurrentTool(13);
    SelectionMouseDown(window_, 10, 10, win::MK_LBUTTON | win::MK_SHIFT);
    SelectionMouseMove(window_, 40, 20);
    EXPECT_EQ(Sel().right, 40);
    EXPECT_EQ(Sel().bottom, 40);
    SelectionMouseMove(window_, 5, 30);
    EXPECT_EQ(Sel().right, -10);
    EXPECT_EQ(Sel().bottom, 30);
    SelectionMouseUp(window_);
    EXPECT_EQ(Sel().left, 0);  // clipped to the card
    EXPECT_EQ(Sel().right, 10);
}

TEST_F(SelectionTest, HandleDragsStretchEvenFarPastTheCard) {
    Paste();
    // The bottom-right handle to a point far outside: the card shows the
    // stretched picture over all that it covers.
    SelectionMouseDown(window_, 50, 50, win::MK_LBUTTON);
    EXPECT_EQ(gFloating.handle, 5u);
    EXPECT_EQ(UndoKind(), 6);  // a stretch
    SelectionMouseMove(window_, 20000, 20000);
    EXPECT_EQ(gFloating.dragRect.right, 20000);
    EXPECT_EQ(WindowColour(kW - 1, kH - 1), kRed);
    EXPECT_EQ(WindowColour(100, 60), kRed);
    // Back to twice its size, put down there: the picture is that size.
    SelectionMouseMove(window_, 70, 60);
    SelectionMouseUp(window_);
    EXPECT_EQ(gFloating.pictureWidth, 40);
    EXPECT_EQ(gFloating.pictureHeight, 20);
    EXPECT_EQ(WindowColour(100, 60), kGreen);
    CommitSelection(window_);
    EXPECT_EQ(ScreenColour(69, 59), kRed);
    EXPECT_EQ(ScreenColour(70, 60), kGreen);
}

TEST_F(SelectionTest, ACtrlMoveLeavesACopyBehind) {
    Paste();
    SelectionMouseDown(window_, 35, 45, win::MK_LBUTTON | win::MK_CONTROL);
    SelectionMouseMove(window_, 35, 75);
    SelectionMouseUp(window_);
    EXPECT_EQ(Sel().top, 70);
    EXPECT_EQ(ScreenColour(35, 45), kRed);
    EXPECT_EQ(ScreenColour(35, 75), kGreen);
}

TEST_F(SelectionTest, DashedFramesAlternateOrInvertAndComeOffWhenDrawnTwice) {
    win::HDC dc = win::GetDC(window_);
    DrawDashedFrame(dc, 'D', 10, 10, 40, 20, 2);
    // Red before the phase, then white and red every six pixels.
    EXPECT_EQ(WindowColour(10, 10), kRed);
    EXPECT_EQ(WindowColour(12, 10), kWhite);
    EXPECT_EQ(WindowColour(17, 10), kWhite);
    EXPECT_EQ(WindowColour(18, 10), kRed);
    EXPECT_EQ(WindowColour(24, 10), kWhite);
    EXPECT_EQ(WindowColour(10, 14), kWhite);  // the left side from its top + 2
    win::ReleaseDC(window_, dc);
    const uint32_t before = WindowColour(62, 60);
    DrawSelectionAnts(window_, 60, 60, 100, 80, 0);
    EXPECT_EQ(WindowColour(62, 60), before ^ 0xFFFFFF);
    EXPECT_EQ(WindowColour(68, 60), before);  // a gap of six
    EXPECT_EQ(WindowColour(100, 63), before ^ 0xFFFFFF);
    DrawSelectionAnts(window_, 60, 60, 100, 80, 0);
    EXPECT_EQ(WindowColour(62, 60), before);
    // The dashes march on by two, back to the first after four draws.
    for (uint32_t phase : {2u, 4u, 6u, 0u}) {
        DrawSelectionDashes(window_, 60, 60, 100, 80, 0);
        EXPECT_EQ(gFloating.antsPhase, phase);
    }
}

bool HaveImageMagick() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

class FlipTest : public DisplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(FlipTest, FlipsAreImageMagicksFlipAndFlop) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    StartDisplay(GetParam(), kW, kH);
    LoadStack(button_fixture::GreenCard());
    gCurCard = GetCardByIndex(1);
    ShowCard(gCurCard, 3, 8, 1);
    InitUndo();
    swtest::TempFolder folder;
    // Steps that a 16-bit display keeps.
    win::HBITMAP picture = Bitmap(
        13, 7, [](int x, int y) { return uint32_t(x * 16) << 16 | uint32_t(y * 32) << 8 | uint32_t((x + y) * 8); });
    const std::string original = folder / "original.png";
    ASSERT_TRUE(win::WritePng(picture, original.c_str()));
    SetCurrentTool(13);
    BeginFloatingPicture(picture, 5, 5);
    for (const auto& [code, option] : {std::pair{'S', "-flop"}, std::pair{'U', "-flip"}}) {
        const std::string theirs = folder / (std::string(option + 1) + ".png");
        const std::string ours = folder / ("ours" + std::string(option + 1) + ".png");
        ASSERT_EQ(std::system(("convert '" + original + "' " + option + " '" + theirs + "'").c_str()), 0);
        FlipSelection(window_, code);
        EXPECT_EQ(UndoKind(), code == 'U' ? 9 : 10);
        ASSERT_TRUE(win::WritePng(gFloating.picture, ours.c_str()));
        png_picture::Picture a, b;
        ASSERT_TRUE(png_picture::ReadPng(ours, &a));
        ASSERT_TRUE(png_picture::ReadPng(theirs, &b));
        EXPECT_TRUE(a == b) << option;
        FlipSelection(window_, code);  // back again
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, FlipTest, ::testing::Values(16, 24, 32));

TEST_F(SelectionTest, ScalingRefusesTinySidesAndTurningMakesAMaskedSelection) {
    Paste();
    ScaleRotateSelection(window_, 5, 0, 0);  // 1 x 0.5: refused
    EXPECT_EQ(gFloating.pictureWidth, 20);
    ScaleRotateSelection(window_, 150, 0, 0);
    EXPECT_EQ(gFloating.pictureWidth, 30);
    EXPECT_EQ(gFloating.pictureHeight, 15);
    EXPECT_EQ(Sel().left, 30);
    EXPECT_EQ(UndoKind(), 16);
    // A quarter turn: a 15 x 30 region about the same centre, tool 12.
    ScaleRotateSelection(window_, 100, 90, 0);
    EXPECT_EQ(gFloating.picture, 0u);
    EXPECT_EQ(gFloating.active, 0u);
    EXPECT_EQ(GetCurrentTool(), 12u);
    ASSERT_EQ(HasMaskedSelection(), 1);
    win::RECT r;
    GetMaskedSelectionRect(&r);
    EXPECT_NEAR(r.right - r.left, 15, 1);
    EXPECT_NEAR(r.bottom - r.top, 30, 1);
    EXPECT_NEAR((r.left + r.right) / 2, 45, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, 47, 1);
    win::HBITMAP composite = 0, mask = 0;
    GetMaskedSelectionParts(&composite, &mask, nullptr, nullptr, nullptr);
    EXPECT_EQ(Colour(composite, 7, 15), kRed);
    EXPECT_EQ(Colour(mask, 7, 15), kWhite);
}

}  // namespace
