// The tool state: what each tool shows of a card's hidden objects, frame
// mode and show mode, what a change stops, the zoom it resets; the browse
// pointer; the palette's cells, geometry, painting and clicks; its tear-off
// ghost and the filter the message loops run for it.
#include <gtest/gtest.h>

#include <vector>

#include "display/display_list.h"
#include "display/show_card.h"
#include "display/zoom_view.h"
#include "document/card_list.h"
#include "host/main_handler.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "host/window_helpers.h"
#include "media/sound_kit.h"
#include "media/sound_player.h"
#include "objects/auto_timers.h"
#include "objects/button_fixture.h"
#include "objects/rect_tracker.h"
#include "objects/tool_state.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/library.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/sound_builder.h"

namespace sb = stack_builder;
using button_fixture::kH;
using button_fixture::kW;

namespace {

constexpr uint16_t kHidden = 0x20, kBackground = 0x10;

// Card 1 owns the picture and a hidden graphic and button that show on the
// cards of its background; card 2 shows that background with a hidden text
// field, a hidden button that plays a sound, a transparent button and a
// plain one.
sb::Stack HiddenStack() {
    sb::Stack s = button_fixture::GreenCard();
    sb::Card& owner = s.cards[0];
    sb::Object graphic = sb::Graphic(11, {2, 2, 12, 12});
    graphic.flags = kHidden | kBackground;
    sb::Object button = button_fixture::ShapedButton(12, {14, 2, 30, 12}, 2);
    button.flags = kHidden | kBackground;
    owner.Add(graphic).Add(button);
    sb::Card& shown = s.AddCard(2);
    shown.bkgndKind = 3;
    shown.bkgndCardID = 1;
    sb::Object field = sb::Field(21, {2, 40, 60, 60});
    field.flags = kHidden;
    sb::Object sounding = button_fixture::ShapedButton(22, {70, 40, 90, 60}, 2);
    sounding.flags = kHidden;
    sounding.U16(20, 0x4);
    shown.Add(field).Add(sounding);
    shown.Add(button_fixture::ShapedButton(23, {100, 40, 140, 60}, 4));
    shown.Add(button_fixture::ShapedButton(24, {100, 70, 140, 90}, 2));
    return s;
}

class ToolStateTest : public DisplayTest {
protected:
    void Show(const sb::Stack& s, int card) {
        StartDisplay(32, kW, kH);
        LoadStack(s);
        gCurCard = GetCardByIndex(card);
        ShowCard(gCurCard, 3, 8, 1);
    }
};

struct ToolCase {
    uint32_t tool;
    std::vector<uint16_t> shown;
    uint32_t buttons, graphics, fields;
    int16_t showMode;
    uint32_t frameMode;
};

TEST_F(ToolStateTest, EachToolShowsItsKindsOfHiddenObjects) {
    Show(HiddenStack(), 2);
    ASSERT_EQ(DisplayListIds(), (std::vector<uint16_t>{23, 24}));
    const ToolCase cases[] = {
        {19, {12, 22, 23, 24}, 1, 0, 0, 6, 1},
        {20, {11, 12, 21, 22, 23, 24}, 1, 1, 1, 6, 1},
        {21, {11, 23, 24}, 0, 1, 0, 6, 0},
        // Only the hidden buttons that play a sound.
        {22, {22, 23, 24}, 1, 0, 0, 5, 1},
        {23, {21, 23, 24}, 0, 0, 1, 6, 0},
        {14, {23, 24}, 0, 0, 0, 6, 0},
        {1, {23, 24}, 0, 0, 0, 6, 0},
        // Back to browse: hidden again, and card movies may start again.
        {18, {23, 24}, 0, 0, 0, 1, 0},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.tool);
        SetCurrentTool(c.tool);
        EXPECT_EQ(GetCurrentTool(), c.tool);
        EXPECT_EQ(DisplayListIds(), c.shown);
        EXPECT_EQ(ShowHiddenButtons, c.buttons);
        EXPECT_EQ(ShowHiddenGraphics, c.graphics);
        EXPECT_EQ(ShowHiddenFields, c.fields);
        EXPECT_EQ(ObjectShowMode, c.showMode);
        EXPECT_EQ(GetObjectFrameMode(), c.frameMode);
    }
}

TEST_F(ToolStateTest, HiddenObjectsAreFoundOnTheCardAndItsBackground) {
    Show(HiddenStack(), 2);
    EXPECT_TRUE(CardHasHiddenObjects(gCurCard, 48));
    EXPECT_TRUE(CardHasHiddenObjects(gCurCard, 16));  // the background's
    EXPECT_TRUE(CardHasHiddenObjects(gCurCard, 96));
    EXPECT_FALSE(CardHasHiddenObjects(0, 48));
    sb::Stack plain = button_fixture::GreenCard();
    plain.cards[0].Add(button_fixture::ShapedButton(5, {0, 0, 10, 10}, 2));
    Show(plain, 1);
    EXPECT_FALSE(CardHasHiddenObjects(gCurCard, 48));
}

// Tool 20 shows the hidden button and frames the transparent one; the
// browse tool hides it again and draws no frame.
TEST_F(ToolStateTest, ObjectToolThenBrowseShowsThenHidesOnTheWindow) {
    Show(HiddenStack(), 2);
    const uint32_t green = button_fixture::kGreenRgb;
    ASSERT_EQ(WindowColour(80, 50), green);
    ASSERT_EQ(WindowColour(100, 50), green);
    SetCurrentTool(20);
    RefreshCardRect(window_, 0, 0, kW, kH);
    EXPECT_NE(WindowColour(80, 50), green);       // the hidden sound button
    EXPECT_EQ(WindowColour(100, 50), 0x000000u);  // the transparent one's frame
    SetCurrentTool(18);
    RefreshCardRect(window_, 0, 0, kW, kH);
    EXPECT_EQ(WindowColour(80, 50), green);
    EXPECT_EQ(WindowColour(100, 50), green);
}

TEST_F(ToolStateTest, TheToolAlreadyCurrentChangesNothing) {
    Show(HiddenStack(), 2);
    ShowHiddenButtons = 1;
    const DataBaseHandle head = GetDataBaseList();
    SetCurrentTool(18);
    EXPECT_EQ(ShowHiddenButtons, 1u);
    EXPECT_EQ(ObjectShowMode, 1);
    EXPECT_EQ(GetDataBaseList(), head);
    ShowHiddenButtons = 0;
}

TEST_F(ToolStateTest, ButtonToolWithoutHiddenObjectsKeepsTheList) {
    sb::Stack s = button_fixture::GreenCard();
    s.cards[0].Add(button_fixture::ShapedButton(5, {0, 0, 10, 10}, 2));
    Show(s, 1);
    const DataBaseHandle head = GetDataBaseList();
    SetCurrentTool(19);
    EXPECT_EQ(ShowHiddenButtons, 1u);
    EXPECT_EQ(GetDataBaseList(), head);
}

// Leaving browse stops the card's sounds and empties its timers; coming
// back brings neither back.
TEST_F(ToolStateTest, LeavingBrowseStopsSoundsAndTimers) {
    sb::Stack s = HiddenStack();
    s.cards[1].objects.back().U16(24, 2).U16(26, 1);  // a timer of 2 seconds
    Show(s, 2);
    CollectTimers();
    ASSERT_EQ(TimerTable[0].id, 24u);
    ASSERT_EQ(InitSoundKit(), 1);
    sound_builder::Snd snd;
    snd.rate = 22050;
    snd.samples = sb::Bytes(60000, 200);
    const sb::Bytes bytes = sound_builder::BuildSnd(snd);
    Handle h = NewHandle(uint32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), HLock(h));
    HUnlock(h);
    StartSound(gPlayerWindow, nullptr, 1, h, 127, 0);
    ASSERT_TRUE(IsSoundPlaying());
    SetCurrentTool(20);
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_EQ(TimerTable[0].id, 0u);
    SetCurrentTool(18);
    EXPECT_EQ(TimerTable[0].id, 0u);
}

// The zoom goes back to 1x for the browse and object tools by its factor,
// with or without zoom items in the player's menu; the paint tools keep it.
TEST_F(ToolStateTest, BrowseAndObjectToolsResetTheZoom) {
    Show(HiddenStack(), 2);
    SetCurrentTool(14);
    SetZoomByMenu(kZoomMenu4x);
    ASSERT_EQ(GetZoomFactor(), 4);
    SetCurrentTool(1);
    EXPECT_EQ(GetZoomFactor(), 4);
    SetCurrentTool(20);
    EXPECT_EQ(GetZoomFactor(), 1);
    SetZoomByMenu(kZoomMenu2x);
    SetCurrentTool(18);
    EXPECT_EQ(GetZoomFactor(), 1);
    EXPECT_EQ(GetZoomWindow(), 0u);
    // The palette's choice resets before the change.
    SetZoomByMenu(kZoomMenu8x);
    ResetZoomForObjectTools();
    EXPECT_EQ(GetZoomFactor(), 1);
}

TEST_F(ToolStateTest, OnlyToolNumbersAreTools) {
    for (uint32_t t = 1; t <= 23; ++t) EXPECT_TRUE(IsKnownTool(t)) << t;
    for (uint32_t t : {0u, 24u, 100u, 0xFFFFFFFFu}) EXPECT_FALSE(IsKnownTool(t)) << t;
}

TEST_F(ToolStateTest, TheBrowsePointerIsTheHand) {
    LoadBrowseCursor(gInstance);
    ASSERT_NE(gBrowseCursor, 0u);
    EXPECT_EQ(GetToolCursor(), gBrowseCursor);
    SetCurrentTool(13);
    EXPECT_EQ(GetToolCursor(), win::LoadCursor(0, win::IDC_ARROW));
    // On the Windows kinds that use icons the hand is an icon.
    win::testing::SetSystemVersion(4, 0, true);
    LoadBrowseCursor(gInstance);
    EXPECT_EQ(gBrowseCursor, win::LoadIcon(gInstance, "HAND"));
    DisposeToolPalette();
    EXPECT_EQ(gBrowseCursor, 0u);
}

// ---- The palette ----

class ToolPaletteTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        StartDisplay(32, kW, kH);
        ASSERT_EQ(CreateToolPalette(window_, nullptr), 1);
        palette_ = GetToolPalette();
        cap_ = GetMiniCaptionHeight();
    }
    uint32_t PaletteColour(int x, int y) const {
        win::HDC dc = win::GetDC(palette_);
        const uint32_t c = Rgb(win::testing::SurfaceColor(dc, x, y));
        win::ReleaseDC(palette_, dc);
        return c;
    }
    win::HWND palette_ = 0;
    int cap_ = 0;
};

TEST_F(ToolPaletteTest, CellsUnderPoints) {
    const int cw = kToolCellWidth, ch = kToolCellHeight, band = ch / 4;
    struct Case {
        int x, y, cell;
    } cases[] = {
        {0, 0, 0},
        {3 * cw / 2 - 1, 5, 0},
        {3 * cw / 2, 5, 1},
        {3 * cw - 1, ch - 1, 1},
        {0, ch, 2},
        {cw, ch, 3},
        {2 * cw, 2 * ch - 1, 4},
        {5, 2 * ch, -1},  // the grey band
        {5, 2 * ch + band - 1, -1},
        {5, 2 * ch + band, 5},
        {2 * cw + 3, 2 * ch + band + ch, 10},
        {2 * cw + 3, 7 * ch + band - 1, 19},
        {5, 7 * ch + band, -1},  // below the last row
        {-1, 5, -1},
        {3 * cw, 5, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolCellAt(palette_, c.x, c.y + cap_), c.cell) << c.x << "," << c.y;
        // The ghost has no caption.
        EXPECT_EQ(ToolCellAt(0, c.x, c.y), c.cell) << c.x << "," << c.y;
    }
    EXPECT_EQ(ToolCellAt(palette_, 5, cap_ - 1), -1);
}

TEST_F(ToolPaletteTest, CellsAndToolsInTheirOrder) {
    const uint32_t tools[kToolCells] = {18, 20, 19, 21, 23, 13, 16, 12, 8, 15, 10, 11, 6, 7, 1, 2, 4, 3, 14, 17};
    for (int cell = 0; cell < kToolCells; ++cell) {
        EXPECT_EQ(CellTool(cell), tools[cell]);
        EXPECT_EQ(ToolCell(tools[cell]), cell);
        win::HBITMAP picture = 0;
        GetToolBitmap(tools[cell], &picture);
        EXPECT_NE(picture, 0u) << cell;
    }
    for (uint32_t tool : {5u, 9u, 22u, 0u, 30u}) {
        EXPECT_EQ(ToolCell(tool), -1);
        win::HBITMAP untouched = 77;
        GetToolBitmap(tool, &untouched);
        EXPECT_EQ(untouched, 77u);
    }
}

TEST_F(ToolPaletteTest, WindowSizeAndPaint) {
    const int cw = kToolCellWidth, ch = kToolCellHeight, band = ch / 4;
    win::RECT r;
    win::GetWindowRect(palette_, &r);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 3 * cw + 2);
    EXPECT_EQ(r.bottom - r.top, 7 * ch + band + 3 + cap_);
    win::UpdateWindow(palette_);
    // The browse cell inverted: its white background black.
    EXPECT_EQ(PaletteColour(2, cap_ + 2), 0x000000u);
    // The grey band, the lines under row 0 and between the half cells.
    EXPECT_EQ(PaletteColour(cw / 2, cap_ + 2 * ch + 1), 0xC0C0C0u);
    EXPECT_EQ(PaletteColour(cw / 2 + cw, cap_ + ch), 0x000000u);
    EXPECT_EQ(PaletteColour(3 * cw / 2, cap_ + ch / 2), 0x000000u);
    // The arrow's cell is not inverted: white around its picture.
    EXPECT_EQ(PaletteColour(3 * cw - 4, cap_ + 2), 0xFFFFFFu);
    // The small caption.
    EXPECT_EQ(win::SendMessage(palette_, win::WM_NCHITTEST, 0, win::MAKELPARAM(30, 21)), win::HTCAPTION);
    EXPECT_EQ(win::SendMessage(palette_, win::WM_NCHITTEST, 0, win::MAKELPARAM(30, 21 + cap_)), win::HTCLIENT);
}

TEST_F(ToolPaletteTest, AClickChoosesTheToolOfTheCell) {
    const int ch = kToolCellHeight, band = ch / 4;
    const int y = cap_ + 2 * ch + band + 5 * ch - ch / 2;  // the last row
    win::UpdateWindow(palette_);
    win::SendMessage(palette_, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(kToolCellWidth + 3, y));
    EXPECT_EQ(GetCurrentTool(), 14u);
    // The magnifier's cell is inverted now, the hand's no more.
    EXPECT_EQ(PaletteColour(2, cap_ + 2), 0xFFFFFFu);
    EXPECT_EQ(PaletteColour(kToolCellWidth + 2, y - ch / 2 + 2), 0x000000u);
    // A double click chooses too; the band chooses nothing.
    win::SendMessage(palette_, win::WM_LBUTTONDBLCLK, 0, win::MAKELPARAM(5, cap_ + 5));
    EXPECT_EQ(GetCurrentTool(), 18u);
    win::SendMessage(palette_, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(5, cap_ + 2 * ch + 1));
    EXPECT_EQ(GetCurrentTool(), 18u);
    // Keys go to the player window; characters go nowhere.
    win::SendMessage(palette_, win::WM_KEYDOWN, win::VK_LEFT, 0);
    win::MSG m;
    ASSERT_TRUE(win::PeekMessage(&m, window_, win::WM_KEYDOWN, win::WM_KEYDOWN, win::PM_REMOVE));
    EXPECT_EQ(m.wParam, win::WPARAM(win::VK_LEFT));
}

TEST_F(ToolPaletteTest, ClicksWaitWhileATrackerIsActive) {
    win::RECT rect{10, 10, 40, 30};
    win::HBITMAP picture = win::CreateBitmap(4, 4, 1, 32, nullptr);
    ASSERT_EQ(StartRectTracker(&rect, &picture, nullptr, nullptr, 0), 1);
    EXPECT_EQ(CountBlockingWindows(), 1);
    win::SendMessage(palette_, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(3 * kToolCellWidth - 2, cap_ + 5));
    EXPECT_EQ(GetCurrentTool(), 18u);
    // A click outside the rectangle ends the tracker; the palette answers again.
    RectTrackerMouseProc(win::WM_LBUTTONDOWN, window_, 100, 90);
    EXPECT_EQ(CountBlockingWindows(), 0);
    win::SendMessage(palette_, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(3 * kToolCellWidth - 2, cap_ + 5));
    EXPECT_EQ(GetCurrentTool(), 20u);
}

TEST_F(ToolPaletteTest, TheCloseBoxClosesIt) {
    win::PostMessage(palette_, win::WM_NCLBUTTONDOWN, win::HTCAPTION, win::MAKELPARAM(21, 21));
    win::RunMessageLoop(10);
    EXPECT_EQ(GetToolPalette(), 0u);
    EXPECT_FALSE(win::IsWindow(palette_));
}

// ---- The tear-off ghost ----

class ToolGhostTest : public ToolPaletteTest {
protected:
    void SetUp() override {
        ToolPaletteTest::SetUp();
        win::DestroyWindow(palette_);
        ASSERT_EQ(GetToolPalette(), 0u);
        ASSERT_EQ(CreateToolGhost(window_, &kAt), 1);
        ghost_ = GetToolGhost();
    }
    // The screen point of a client point of the ghost.
    win::POINT OnGhost(int x, int y) const {
        win::POINT p{x, y};
        win::ClientToScreen(ghost_, &p);
        return p;
    }
    static constexpr win::POINT kAt{200, 150};
    win::HWND ghost_ = 0;
};

TEST_F(ToolGhostTest, ItShowsThePaletteWithoutCaption) {
    win::RECT r;
    win::GetWindowRect(ghost_, &r);
    EXPECT_EQ(r.left, kAt.x);
    EXPECT_EQ(r.top, kAt.y);
    EXPECT_EQ(r.bottom - r.top, 7 * kToolCellHeight + kToolCellHeight / 4 + 3);
    EXPECT_EQ(win::GetActiveWindow(), 0u);  // shown without activation
}

// The filter runs in the message loop: a press on the ghost is marked, and
// the player's handler then swallows the click.
TEST_F(ToolGhostTest, APressOnTheGhostIsSwallowedByThePlayer) {
    const win::POINT p = OnGhost(5, 5);
    win::SetCursorPos(p.x, p.y);
    win::PostMessage(window_, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(5, 5));
    win::MSG m;
    ASSERT_TRUE(win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE));
    EXPECT_EQ(ConsumeToolGhostClick(), 1);
    EXPECT_EQ(ConsumeToolGhostClick(), 0);
    // Not on the ghost: nothing marked.
    win::SetCursorPos(5, 5);
    win::PostMessage(window_, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(5, 5));
    ASSERT_TRUE(win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE));
    EXPECT_EQ(ConsumeToolGhostClick(), 0);
}

TEST_F(ToolGhostTest, HoverAndReleaseChooseATool) {
    const int y = 2 * kToolCellHeight + kToolCellHeight / 4 + 5 * kToolCellHeight - 4;
    const win::POINT magnifier = OnGhost(kToolCellWidth + 3, y);
    TrackToolGhost(magnifier.x, magnifier.y);
    // The hover frame over the magnifier's cell: its left edge inverted.
    win::HDC dc = win::GetDC(ghost_);
    int framed = 0;
    for (int x = kToolCellWidth; x < kToolCellWidth + 4; ++x)
        framed += Rgb(win::testing::SurfaceColor(dc, x, y)) == 0x000000u;
    EXPECT_GT(framed, 0);
    win::ReleaseDC(ghost_, dc);
    win::MSG up;
    up.message = win::WM_LBUTTONUP;
    up.pt = magnifier;
    ToolGhostMouseFilter(&up);
    EndToolGhost();
    EXPECT_EQ(GetCurrentTool(), 14u);
    EXPECT_EQ(GetToolGhost(), 0u);
}

TEST_F(ToolGhostTest, DraggedAwayItLeavesThePaletteWhereItWasDropped) {
    win::RECT r;
    win::GetWindowRect(ghost_, &r);
    // Off to the right by more than a caption's height: the outline comes.
    const int x = r.right + 40, y = r.top + 30;
    TrackToolGhost(x, y);
    TrackToolGhost(x + 10, y + 5);
    EndToolGhost();
    EXPECT_EQ(GetToolGhost(), 0u);
    ASSERT_NE(GetToolPalette(), 0u);
    win::RECT placed;
    win::GetWindowRect(GetToolPalette(), &placed);
    EXPECT_EQ(placed.left, x + 10 - (placed.right - placed.left) / 2);
    EXPECT_EQ(placed.top, y + 5);
    EXPECT_EQ(GetCurrentTool(), 18u);
}

}  // namespace
