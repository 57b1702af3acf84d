// The colour window: its grids' cells and what they show, the patterns
// tiled, the current colours, the window's size for each tool, swatches,
// and the pick that the message loops' filter drives.
#include <gtest/gtest.h>

#include "display/colour_window.h"
#include "display/display_fixture.h"
#include "display/palette.h"
#include "host/player_globals.h"
#include "objects/tool_state.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace {

// The grid map's first row and a few cells further on.
struct CellCase {
    int x, y, index;
};

class ColourWindowTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        StartDisplay(32, 512, 342);
        InitPalette(window_);
        ASSERT_NE(MainPalette, 0u);
    }
    uint32_t At(win::HWND w, int x, int y) const {
        win::HDC dc = win::GetDC(w);
        const uint32_t c = Rgb(win::testing::SurfaceColor(dc, x, y));
        win::ReleaseDC(w, dc);
        return c;
    }
    static uint32_t Colour(int index) { return Rgb(IndexToColorRef(index)) & 0xFFFFFF; }
};

TEST_F(ColourWindowTest, GridCellsAndWhatTheyShow) {
    CreateColorWindow(window_);
    const win::HWND w = GetColorWindow();
    ASSERT_NE(w, 0u);
    const win::RECT grid{0, 0, 100, 100};
    // 12.5-pixel cells: the map gives the palette index of each.
    const CellCase cases[] = {{2, 2, 0},     {14, 2, 61},   {99, 2, 20},   {2, 14, 87}, {50, 50, 47},
                              {62, 37, 131}, {62, 40, 128}, {99, 99, 255}, {2, 99, 94}};
    for (const CellCase& c : cases) EXPECT_EQ(DrawColorGrid(w, &grid, kGridFind, c.x, c.y, 8, 8, 0, 0), c.index);
    EXPECT_EQ(DrawColorGrid(w, &grid, kGridFind, 101, 101, 8, 8, 0, 0), -1);
    // Another column count shows the indices in order.
    EXPECT_EQ(DrawColorGrid(w, &grid, kGridFind, 30, 30, 4, 4, 0, 0), 5);
    // Below a small caption the grid starts lower.
    EXPECT_EQ(DrawColorGrid(w, &grid, kGridFind, 14, 2, 8, 8, 0, 1), -1);
    DrawColorGrid(w, &grid, kGridDraw, 0, 0, 8, 8, 0, 0);
    EXPECT_EQ(At(w, 18, 6), Colour(61));
    EXPECT_EQ(At(w, 56, 44), Colour(128));
    EXPECT_EQ(At(w, 12, 6), 0xFFFFFFu);  // the white frame between cells
    // Marking inverts the frame of the index's cell and no other.
    DrawColorGrid(w, &grid, kGridMark, 0, 0, 8, 8, 61, 0);
    EXPECT_EQ(At(w, 12, 6), 0x000000u);
    EXPECT_EQ(At(w, 37, 6), 0xFFFFFFu);
}

TEST_F(ColourWindowTest, ThePatternGridAndItsTiles) {
    CreateColorWindow(window_);
    const win::HWND w = GetColorWindow();
    const win::RECT grid{0, 105, 100, 205};
    EXPECT_EQ(DrawPatternGrid(w, &grid, kGridFind, 2, 107, 0), -1);
    EXPECT_EQ(DrawPatternGrid(w, &grid, kGridFind, 99, 204, 0), -16);
    EXPECT_EQ(DrawPatternGrid(w, &grid, kGridFind, 30, 140, 0), -6);
    EXPECT_EQ(DrawPatternGrid(w, &grid, kGridFind, 30, 100, 0), 0);
    DrawPatternGrid(w, &grid, kGridDraw, 0, 0, 0);
    EXPECT_EQ(At(w, 80, 190), 0x000000u);  // pattern 16 is black
    EXPECT_EQ(At(w, 5, 110), 0xFFFFFFu);   // pattern 1 white
    // Tiling stops at the rect's edges.
    win::HDC dc = win::GetDC(w);
    const win::RECT small{10, 10, 21, 15};
    win::PatBlt(dc, 0, 0, 40, 40, win::WHITENESS);
    TileBitmap(dc, &small, 0, 0, FillPatterns[15]);
    win::ReleaseDC(w, dc);
    EXPECT_EQ(At(w, 20, 14), 0x000000u);
    EXPECT_EQ(At(w, 21, 14), 0xFFFFFFu);
    EXPECT_EQ(At(w, 20, 15), 0xFFFFFFu);
}

TEST_F(ColourWindowTest, CurrentColoursStartBlackAndWhite) {
    EXPECT_EQ(Colour(GetCurrentColor('t')), 0x000000u);
    EXPECT_EQ(Colour(GetCurrentColor('g')), 0x000000u);
    EXPECT_EQ(Colour(GetCurrentColor('e')), 0xFFFFFFu);
    SetCurrentColor('g', -3);
    EXPECT_EQ(GetCurrentColor('x'), -3);
    EXPECT_EQ(Colour(GetCurrentColor('t')), 0x000000u);
}

// Its place below the menu bar, its size for the paint text tool and the
// others, and the resize a change of tool brings.
TEST_F(ColourWindowTest, ItsSizeFollowsTheTool) {
    CreateColorWindow(window_);
    const win::HWND w = GetColorWindow();
    win::RECT r;
    win::GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 205);
    EXPECT_FALSE(win::GetActiveWindow() == w);
    SetCurrentTool(3);
    win::GetWindowRect(w, &r);
    EXPECT_EQ(r.bottom - r.top, 207);
    SetCurrentTool(8);
    win::GetWindowRect(w, &r);
    EXPECT_EQ(r.bottom - r.top, 312);
    // At its size, the change draws the grids, the tool's colour marked and
    // the tool's picture.
    SetCurrentColor('g', 61);
    SetCurrentTool(7);
    EXPECT_EQ(At(w, 18, 6), Colour(61));
    EXPECT_EQ(At(w, 12, 6), 0x000000u);
    bool drawn = false;
    for (int y = 210; y < 244 && !drawn; ++y)
        for (int x = 0; x < 34 && !drawn; ++x) drawn = At(w, x, y) == 0x000000u;
    EXPECT_TRUE(drawn);
    // The swatch of the paint colour.
    EXPECT_EQ(At(w, 60, 226), Colour(61));
}

// A press in the window starts a pick (the message loop's filter sees it);
// the release sets the colour under the pointer, and the player's next
// click is the pick's.
TEST_F(ColourWindowTest, APickSetsTheColourUnderThePointer) {
    CreateColorWindow(window_);
    const win::HWND w = GetColorWindow();
    SetCurrentTool(8);
    win::POINT p{14, 2};
    win::ClientToScreen(w, &p);
    win::SetCursorPos(p.x, p.y);
    win::PostMessage(w, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(14, 2));
    win::PostMessage(w, win::WM_LBUTTONUP, 0, win::MAKELPARAM(14, 2));
    win::RunMessageLoop(10);
    EXPECT_EQ(GetCurrentColor('g'), 61);
    EXPECT_EQ(TakeColorPicked(), 1);
    EXPECT_EQ(TakeColorPicked(), 0);
    // Away from the window nothing is picked.
    win::PostMessage(window_, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(300, 300));
    win::RunMessageLoop(10);
    EXPECT_EQ(TakeColorPicked(), 0);
    win::DestroyWindow(w);
    EXPECT_EQ(GetColorWindow(), 0u);
}

}  // namespace
