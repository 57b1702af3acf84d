// Arcs and pie wedges pixel by pixel, the flood fill, and the twips mapping
// of positions and fonts.
#include <climits>
#include <string>
#include <vector>

#include "gdi_fixture.h"

using namespace win;
using gdi_test::GdiTest;

namespace {

const COLORREF kWhite = RGB(255, 255, 255);

// Gives the tests 32-bit surfaces painted white, so that a raw value of 0 marks a pixel the black
// pen or brush has touched. DeviceDC records the DCs, and the base class deletes them after the
// test.
class Arcs : public GdiTest {
protected:
    HDC Fresh(int w, int h) {
        HDC dc = DeviceDC(w, h, 32);
        // A bitmap created without bits has undefined contents, so it is painted before use.
        PatBlt(dc, 0, 0, w, h, WHITENESS);
        return dc;
    }
};

TEST_F(Arcs, APieWithOneRadiusTwiceIsTheEllipse) {
    for (bool pen : {false, true}) {
        HDC pie = Fresh(40, 30), ellipse = Fresh(40, 30);
        for (HDC dc : {pie, ellipse}) {
            SelectObject(dc, GetStockObject(pen ? BLACK_PEN : NULL_PEN));
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
        }
        // Start and end point are the same, so the wedge is the full turn. The brush is black like
        // the pen, which hides the radius that Pie draws and Ellipse does not.
        Pie(pie, 3, 2, 35, 27, 10, 0, 10, 0);
        Ellipse(ellipse, 3, 2, 35, 27);
        EXPECT_EQ(Picture(pie, 40, 30, 0), Picture(ellipse, 40, 30, 0)) << pen;
    }
}

TEST_F(Arcs, AnArcWithOneRadiusTwiceIsTheEllipsesOutline) {
    HDC arc = Fresh(40, 30), ellipse = Fresh(40, 30);
    // Ellipse fills its inside and Arc does not; the null brush leaves the outline alone to
    // compare.
    SelectObject(ellipse, GetStockObject(NULL_BRUSH));
    // The two points give directions from the centre and need not lie on the curve; equal ones
    // mean the full turn.
    Arc(arc, 3, 2, 35, 27, 0, 0, 0, 0);
    Ellipse(ellipse, 3, 2, 35, 27);
    EXPECT_EQ(Picture(arc, 40, 30, 0), Picture(ellipse, 40, 30, 0));
}

// Counter-clockwise from the radius through the start point to the one
// through the end point: from the right to the top is the upper right.
TEST_F(Arcs, ArcsRunCounterClockwiseBetweenTheirRadii) {
    HDC dc = Fresh(20, 20);
    // The centre is (10, 10): the start point lies to its right and the end point above it. The
    // box leaves out its right and bottom edges, so the last column is 19.
    Arc(dc, 0, 0, 20, 20, 20, 10, 10, 0);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++)
            if (Raw(dc, x, y) == 0) { EXPECT_TRUE(x >= 10 && y < 10) << x << "," << y; }
    EXPECT_EQ(Raw(dc, 19, 9), 0u);
    EXPECT_EQ(Raw(dc, 10, 0), 0u);
    // The other way round: three quarters.
    HDC rest = Fresh(20, 20);
    // With the points swapped the arc runs from the top through the left and the bottom to the
    // right. (16, 2) is in the quarter left out and stays white.
    Arc(rest, 0, 0, 20, 20, 10, 0, 20, 10);
    EXPECT_EQ(Raw(rest, 0, 10), 0u);
    EXPECT_EQ(Raw(rest, 10, 19), 0u);
    EXPECT_NE(Raw(rest, 16, 2), 0u);
}

TEST_F(Arcs, APieFillsItsWedgeAndDrawsBothRadii) {
    HDC dc = Fresh(20, 20);
    SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
    // The radii run from the centre (10, 10) along column 10 and row 10. They take the DC's
    // default black pen, while the red brush fills between them.
    Pie(dc, 0, 0, 20, 20, 10, 20, 20, 10);  // from the bottom to the right: the lower right
    EXPECT_EQ(Color(dc, 15, 15), RGB(255, 0, 0));
    EXPECT_EQ(Color(dc, 5, 5), kWhite);
    EXPECT_EQ(Color(dc, 5, 15), kWhite);
    EXPECT_EQ(Color(dc, 14, 10), RGB(0, 0, 0));  // the radius to the right
    EXPECT_EQ(Color(dc, 10, 14), RGB(0, 0, 0));  // the radius downwards
}

TEST_F(Arcs, ShapesFarLargerThanTheSurfaceFillItAtOnce) {
    HDC dc = Fresh(16, 16);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // The box is 4,000,000,000 wide, more than an int can hold, so its size needs wider
    // arithmetic. The surface lies near the middle of the shape, so the picture must come out
    // wholly black.
    Pie(dc, -2000000000, -2000000000, 2000000000, 2000000000, 0, 0, 0, 0);
    EXPECT_EQ(Picture(dc, 16, 16, 0), std::vector<std::string>(16, std::string(16, '#')));
}

TEST_F(Arcs, FloodFillTakesTheConnectedAreaOfTheColourWithinTheClip) {
    HDC dc = Fresh(12, 12);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Right and bottom are exclusive, so the frame lies on 2 and 9; the null brush keeps the
    // inside white for the fill.
    Rectangle(dc, 2, 2, 10, 10);  // a black frame around 3..8
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // The fill spreads over white pixels connected to (5, 5) and stops at the black frame, so the
    // corners outside stay white.
    EXPECT_TRUE(ExtFloodFill(dc, 5, 5, kWhite, FLOODFILLSURFACE));
    EXPECT_EQ(Raw(dc, 3, 3), 0u);
    EXPECT_EQ(Raw(dc, 8, 8), 0u);
    EXPECT_NE(Raw(dc, 1, 1), 0u);
    EXPECT_NE(Raw(dc, 11, 11), 0u);
    // A start of another colour fills nothing.
    EXPECT_FALSE(ExtFloodFill(dc, 0, 0, RGB(255, 0, 0), FLOODFILLSURFACE));
    // Outside the clip region nothing is filled.
    HRGN clip = CreateRectRgn(0, 0, 6, 12);
    // The DC takes a copy of the region, so the handle can be deleted at once. Columns 0 to 5 stay
    // open to drawing.
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    // The white outside the frame runs all the way round, but the fill goes down the left side to
    // row 11 and stops before column 6.
    EXPECT_TRUE(ExtFloodFill(dc, 0, 0, kWhite, FLOODFILLSURFACE));
    EXPECT_EQ(Raw(dc, 0, 11), 0u);
    EXPECT_NE(Raw(dc, 11, 0), 0u);
}

TEST_F(Arcs, TwipsAreFifteenToAPixelWithYUpwards) {
    HDC dc = Fresh(8, 8);
    // SetMapMode answers the mode that was set before, and 0 when it refuses.
    EXPECT_EQ(SetMapMode(dc, MM_TWIPS), MM_TEXT);
    EXPECT_EQ(GetMapMode(dc), MM_TWIPS);
    // 1500 / 15 is 100, and y changes its sign. The small values show rounding to the nearest
    // pixel, alike on both sides of zero: 7 / 15 gives 0, 8 / 15 gives 1 and -8 / 15 gives -1.
    POINT p[4] = {{1500, -1500}, {7, -7}, {8, -8}, {-8, 8}};
    LPtoDP(dc, p, 4);
    EXPECT_EQ(p[0].x, 100);
    EXPECT_EQ(p[0].y, 100);
    EXPECT_EQ(p[1].x, 0);
    EXPECT_EQ(p[1].y, 0);
    EXPECT_EQ(p[2].x, 1);
    EXPECT_EQ(p[2].y, 1);
    EXPECT_EQ(p[3].x, -1);
    EXPECT_EQ(p[3].y, -1);
    POINT d{100, 100};
    DPtoLP(dc, &d, 1);
    EXPECT_EQ(d.x, 1500);
    EXPECT_EQ(d.y, -1500);
    // The viewport origin is in device pixels and is added after scaling, so its y is not turned
    // over.
    SetViewportOrgEx(dc, 10, 20, nullptr);
    POINT o{0, 0};
    LPtoDP(dc, &o, 1);
    EXPECT_EQ(o.x, 10);
    EXPECT_EQ(o.y, 20);
    EXPECT_EQ(SetMapMode(dc, 3), 0);  // other modes are not modelled
}

TEST_F(Arcs, FarDevicePointsInTwipsStopAtTheIntRange) {
    HDC dc = Fresh(8, 8);
    SetMapMode(dc, MM_TWIPS);
    // Times 15 the first x is 32,110,236,960. Cut to 32 bits that would be 2,045,465,888, still
    // positive, so a look at the sign would not notice the overflow.
    POINT p[2] = {{2140682464, -2140682464}, {-2140682464, 2140682464}};
    DPtoLP(dc, p, 2);
    EXPECT_EQ(p[0].x, INT_MAX);
    EXPECT_EQ(p[0].y, INT_MAX);
    EXPECT_EQ(p[1].x, INT_MIN);
    EXPECT_EQ(p[1].y, INT_MIN);
}

TEST_F(Arcs, TextInTwipsIsTheTextOfItsPixelSize) {
    HDC pixels = Fresh(120, 40), twips = Fresh(120, 40);
    HFONT small = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helvetica");
    // 240 twips are 16 pixels, and the position (150, -75) below is pixel (10, 5), so both DCs
    // must draw the same picture.
    HFONT large = CreateFont(-16 * 15, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helvetica");
    SelectObject(pixels, small);
    SelectObject(twips, large);
    SetMapMode(twips, MM_TWIPS);
    TextOut(pixels, 10, 5, "Hello", 5);
    TextOut(twips, 150, -75, "Hello", 5);
    EXPECT_EQ(Picture(twips, 120, 40, 0), Picture(pixels, 120, 40, 0));
    TEXTMETRIC a, b;
    GetTextMetrics(pixels, &a);
    GetTextMetrics(twips, &b);
    // Metrics and widths come back in logical units, so each one here is 15 times its pixel value.
    EXPECT_EQ(b.tmHeight, a.tmHeight * 15);
    EXPECT_EQ(b.tmAscent, a.tmAscent * 15);
    int wa = 0, wb = 0;
    GetCharWidth(pixels, 'H', 'H', &wa);
    GetCharWidth(twips, 'H', 'H', &wb);
    EXPECT_EQ(wb, wa * 15);
    SIZE sa, sb;
    GetTextExtentPoint32(pixels, "Hello", 5, &sa);
    GetTextExtentPoint32(twips, "Hello", 5, &sb);
    EXPECT_EQ(sb.cx, sa.cx * 15);
    // A font must not be deleted while a DC has it selected, so the stock font goes in first.
    SelectObject(pixels, GetStockObject(SYSTEM_FONT));
    SelectObject(twips, GetStockObject(SYSTEM_FONT));
    DeleteObject(small);
    DeleteObject(large);
}

}  // namespace
