// Regions: the combination table, hit tests, and clipping of every kind of
// drawing.
#include "gdi_fixture.h"

using namespace win;
using gdi_test::GdiTest;

namespace {

// A region as a picture of 6 x 4 cells.
std::vector<std::string> Cells(HRGN rgn) {
    std::vector<std::string> rows;
    for (int y = 0; y < 4; ++y) {
        std::string r;
        // Tests cell by cell, so the picture does not depend on how the region is split into
        // rectangles. Anything outside the 6 x 4 cells goes unseen.
        for (int x = 0; x < 6; ++x) r += PtInRegion(rgn, x, y) ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

using Regions = GdiTest;

TEST_F(Regions, CombineTable) {
    struct Case {
        // The mode is also printed with a failure, as the cases have no names.
        int mode;
        // What CombineRgn must return: SIMPLEREGION if the result is one rectangle, COMPLEXREGION
        // if it takes more.
        int kind;
        std::vector<std::string> cells;
    };
    // a = (0,0)-(4,2), b = (2,1)-(6,4)
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {"......", "..##..", "......", "......"}},
        {RGN_OR, COMPLEXREGION, {"####..", "######", "..####", "..####"}},
        {RGN_XOR, COMPLEXREGION, {"####..", "##..##", "..####", "..####"}},
        {RGN_DIFF, COMPLEXREGION, {"####..", "##....", "......", "......"}},
        {RGN_COPY, SIMPLEREGION, {"####..", "####..", "......", "......"}},
    };
    for (const Case& c : cases) {
        HRGN a = CreateRectRgn(0, 0, 4, 2);
        HRGN b = CreateRectRgn(2, 1, 6, 4);
        // CombineRgn writes into a region that already exists, so the destination is made first.
        // Its empty shape is replaced.
        HRGN d = CreateRectRgn(0, 0, 0, 0);
        // The two sources share only cells 2 and 3 of row 1. AND keeps just those, a single
        // rectangle, while XOR drops them and leaves several.
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
        EXPECT_EQ(Cells(d), c.cells) << c.mode;
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(d);
    }
}

TEST_F(Regions, ResultsAreBandedAndMerged) {
    HRGN a = CreateRectRgn(0, 0, 2, 2);
    HRGN b = CreateRectRgn(2, 0, 4, 2);
    HRGN d = CreateRectRgn(0, 0, 0, 0);
    // The two squares touch at x = 2 without overlapping. The result counts as simple only if they
    // are joined into one rectangle.
    EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), SIMPLEREGION);
    std::vector<RECT> rects = GetRegionRects(d);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].right, 4);
    // A difference that empties the region.
    EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
    EXPECT_TRUE(GetRegionRects(d).empty());
    // The destination may be one of the sources.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_XOR), SIMPLEREGION);
    // The sources have no cell in common, so XOR equals their union, and a now holds it.
    EXPECT_TRUE(EqualRgn(a, CreateRectRgn(0, 0, 4, 2)));
    // A missing second source is an error for a mode that needs two.
    EXPECT_EQ(CombineRgn(d, a, 0, RGN_AND), ERROR);
}

TEST_F(Regions, HitTestsOffsetAndBox) {
    HRGN r = CreateRectRgn(5, 5, 1, 1);  // normalised
    EXPECT_TRUE(PtInRegion(r, 1, 1));
    EXPECT_FALSE(PtInRegion(r, 5, 5));  // right and bottom are outside
    RECT probe{4, 4, 10, 10};
    // The region covers cells 1 to 4 each way, so the probe shares cell 4,4 with it.
    EXPECT_TRUE(RectInRegion(r, &probe));
    RECT away{5, 5, 10, 10};
    // This rectangle starts where the region ends. Touching at a corner is no overlap.
    EXPECT_FALSE(RectInRegion(r, &away));
    // The box 1,1 to 5,5 moves to 11,0 to 15,4.
    EXPECT_EQ(OffsetRgn(r, 10, -1), SIMPLEREGION);
    RECT box;
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 11);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 15);
    EXPECT_EQ(box.bottom, 4);
    // Left equals right, so the region holds no cells whatever its height.
    HRGN e = CreateRectRgn(3, 3, 3, 8);
    EXPECT_EQ(GetRgnBox(e, &box), NULLREGION);
}

TEST_F(Regions, RoundRectRegionMatchesTheFilledShape) {
    HRGN r = CreateRoundRectRgn(0, 0, 8, 8, 4, 4);
    HDC dc = DeviceDC(8, 8, 32);
    PatBlt(dc, 0, 0, 8, 8, WHITENESS);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // Under the null pen the shape loses a pixel at the right and bottom, so 9 here covers the
    // same 8 x 8 cells as 8 does for the region.
    RoundRect(dc, 0, 0, 9, 9, 4, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(PtInRegion(r, x, y) != 0, Raw(dc, x, y) == 0) << x << "," << y;
}

class Clipping : public GdiTest {
protected:
    HDC dc = 0;
    void SetUp() override {
        // The base fixture is set up before it is asked for a DC.
        GdiTest::SetUp();
        dc = DeviceDC(6, 4, 32);
        PatBlt(dc, 0, 0, 6, 4, WHITENESS);
    }
    std::vector<std::string> Black() { return Picture(dc, 6, 4, 0); }
};

TEST_F(Clipping, EveryKindOfDrawingStaysInsideTheClip) {
    HRGN clip = CreateRectRgn(1, 1, 4, 3);
    EXPECT_EQ(SelectClipRgn(dc, clip), SIMPLEREGION);
    DeleteObject(clip);  // the DC keeps its own copy
    const std::vector<std::string> inside = {"......", ".###..", ".###..", "......"};
    // Paints the whole surface; cells outside the clip keep the white from SetUp, which was
    // painted before any clip was set.
    PatBlt(dc, 0, 0, 6, 4, BLACKNESS);
    EXPECT_EQ(Black(), inside);
    // This fill is clipped too, which is enough to reset the picture, since only clipped cells
    // could have turned black.
    PatBlt(dc, 0, 0, 6, 4, WHITENESS);
    HDC src = DeviceDC(6, 4, 32);
    PatBlt(src, 0, 0, 6, 4, BLACKNESS);
    BitBlt(dc, 0, 0, 6, 4, src, 0, 0, SRCCOPY);
    EXPECT_EQ(Black(), inside);
    PatBlt(dc, 0, 0, 6, 4, WHITENESS);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // The box reaches past the surface on all sides, so its outline falls outside and only the
    // fill shows.
    Rectangle(dc, -1, -1, 8, 8);
    EXPECT_EQ(Black(), inside);
    PatBlt(dc, 0, 0, 6, 4, WHITENESS);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) SetPixel(dc, x, y, 0);
    EXPECT_EQ(Black(), inside);
    // Reading is clipped like drawing: 0,0 is on the surface but outside the clip.
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    PatBlt(dc, 0, 0, 6, 4, WHITENESS);
    MoveToEx(dc, 0, 2, nullptr);
    LineTo(dc, 6, 2);
    EXPECT_EQ(Black()[2], ".###..");
    EXPECT_EQ(Black()[1], "......");
}

TEST_F(Clipping, IntersectExcludeAndTheBox) {
    EXPECT_EQ(IntersectClipRect(dc, 1, 0, 5, 4), SIMPLEREGION);
    // Cuts a 2 x 2 hole out of the clip, leaving a ring that no single rectangle can describe.
    EXPECT_EQ(ExcludeClipRect(dc, 2, 1, 4, 3), COMPLEXREGION);
    PatBlt(dc, 0, 0, 6, 4, BLACKNESS);
    const std::vector<std::string> want = {".####.", ".#..#.", ".#..#.", ".####."};
    EXPECT_EQ(Black(), want);
    RECT box;
    // The box spans the ring with its hole, so a point inside the box, such as 2,1, may still be
    // invisible.
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 5);
    EXPECT_FALSE(PtVisible(dc, 2, 1));
    EXPECT_TRUE(PtVisible(dc, 1, 1));
    // Clip rectangles are given in logical coordinates, kept in device ones.
    SelectClipRgn(dc, 0);
    SetViewportOrgEx(dc, 1, 0, nullptr);
    // Logical columns 0 and 1 are device columns 1 and 2 under the shifted origin.
    IntersectClipRect(dc, 0, 0, 2, 4);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    // GetClipBox answers in logical coordinates, so the shift cancels out here; the region from
    // GetClipRgn below is in device ones and starts at 1.
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 2);
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dc, got), 1);
    EXPECT_TRUE(PtInRegion(got, 1, 0));
    EXPECT_FALSE(PtInRegion(got, 0, 0));
    SelectClipRgn(dc, 0);
    // Zero means that no clip is set; 1 above meant that one was copied into got.
    EXPECT_EQ(GetClipRgn(dc, got), 0);
}

TEST_F(Clipping, RegionPaintingAndFrames) {
    HRGN a = CreateRectRgn(0, 0, 3, 3);
    HRGN b = CreateRectRgn(3, 1, 6, 4);
    HRGN u = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(u, a, b, RGN_OR);
    FillRgn(dc, u, HBRUSH(GetStockObject(BLACK_BRUSH)));
    const std::vector<std::string> filled = {"###...", "######", "######", "...###"};
    EXPECT_EQ(Black(), filled);
    InvertRgn(dc, u);
    for (const std::string& row : Black()) EXPECT_EQ(row, "......");
    // A cell belongs to the frame if one of its four direct neighbours is outside the region. Cell
    // 2,1 stays white although its diagonal neighbour 3,0 is outside.
    FrameRgn(dc, u, HBRUSH(GetStockObject(BLACK_BRUSH)), 1, 1);
    const std::vector<std::string> frame = {"###...", "#..###", "###..#", "...###"};
    EXPECT_EQ(Black(), frame);
}

TEST_F(Clipping, SaveAndRestoreBringTheClipBack) {
    int level = SaveDC(dc);
    IntersectClipRect(dc, 0, 0, 1, 1);
    SetTextColor(dc, RGB(9, 9, 9));
    EXPECT_TRUE(RestoreDC(dc, level));
    EXPECT_EQ(GetTextColor(dc), 0u);
    PatBlt(dc, 0, 0, 6, 4, BLACKNESS);
    // Far outside the 1 x 1 clip set after SaveDC, so black here shows that the old clip is back.
    EXPECT_EQ(Color(dc, 5, 3), 0u);
    // Restoring a level also removes it from the stack, so it cannot be used twice.
    EXPECT_FALSE(RestoreDC(dc, level));
}
