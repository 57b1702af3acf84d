// Shapes pixel by pixel: rectangles with and without a pen, lines without
// their end point, ellipses, rounded rectangles, polygons, ROP2.
#include "gdi_fixture.h"

using namespace win;
using gdi_test::GdiTest;

namespace {
const COLORREF kWhite = RGB(255, 255, 255);
}

class Shapes : public GdiTest {
protected:
    HDC dc = 0;
    void SetUp() override {
        // The base fixture comes first; then each test starts on a white 8 x 8 surface, and black
        // cells are what it drew.
        GdiTest::SetUp();
        dc = DeviceDC(8, 8, 32);
        PatBlt(dc, 0, 0, 8, 8, WHITENESS);
    }
    std::vector<std::string> Black() { return Picture(dc, 8, 8, 0); }
};

TEST_F(Shapes, RectangleUnderNullPenFillsOnePixelLess) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // The right and bottom edges are excluded, giving columns 1 to 4 and rows 1 to 3. The null pen
    // takes one more off each, leaving 1 to 3 and 1 to 2.
    Rectangle(dc, 1, 1, 5, 4);
    std::vector<std::string> want = {"........", ".###....", ".###....", "........",
                                     "........", "........", "........", "........"};
    EXPECT_EQ(Black(), want);
}

TEST_F(Shapes, RectangleWithPenFramesTheWholeBox) {
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, CreateSolidBrush(RGB(0, 0, 255)));
    // The pen covers the outermost pixels of columns 1 to 5 and rows 1 to 4, and the brush fills
    // what is left, 2 to 4 by 2 to 3.
    Rectangle(dc, 1, 1, 6, 5);
    std::vector<std::string> want = {"........", ".#####..", ".#...#..", ".#...#..",
                                     ".#####..", "........", "........", "........"};
    EXPECT_EQ(Black(), want);
    EXPECT_EQ(Color(dc, 2, 2), RGB(0, 0, 255));
    EXPECT_EQ(Color(dc, 4, 3), RGB(0, 0, 255));
}

TEST_F(Shapes, HollowBrushLeavesTheInside) {
    SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(dc, pen);
    Rectangle(dc, 0, 0, 3, 3);
    EXPECT_EQ(Color(dc, 1, 1), kWhite);
    // The box ends before 3, so its corner is at 2,2 and the pen must colour that pixel.
    EXPECT_EQ(Color(dc, 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(Color(dc, 3, 3), kWhite);
}

TEST_F(Shapes, WidePenIsCentredOnTheEdgeAndInsideFrameStaysIn) {
    HPEN wide = CreatePen(PS_SOLID, 3, 0);
    SelectObject(dc, wide);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    // The edges lie at 2 and 5. A pen of width 3 adds one pixel on either side, so ink reaches
    // from 1 to 6 and not to 7.
    Rectangle(dc, 2, 2, 6, 6);
    EXPECT_EQ(Color(dc, 1, 1), 0u);
    EXPECT_EQ(Color(dc, 6, 6), 0u);
    EXPECT_EQ(Color(dc, 7, 7), kWhite);
    PatBlt(dc, 0, 0, 8, 8, WHITENESS);
    SelectObject(dc, CreatePen(PS_INSIDEFRAME, 2, 0));
    // The box covers 1 to 6, and both pixels of the pen width go inward: 1 and 2 on one side, 5
    // and 6 on the other. The null brush is still selected, so the middle stays white.
    Rectangle(dc, 1, 1, 7, 7);
    std::vector<std::string> want = {"........", ".######.", ".######.", ".##..##.",
                                     ".##..##.", ".######.", ".######.", "........"};
    EXPECT_EQ(Black(), want);
}

TEST_F(Shapes, LinesLeaveOutTheirEndPoint) {
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 4, 0);
    LineTo(dc, 4, 3);
    // Each LineTo goes on from where the last one stopped. The skipped ends at 4,0 and 4,3 are
    // drawn as the start of the next line; 1,6 has no successor and stays white.
    LineTo(dc, 1, 6);
    std::vector<std::string> want = {"#####...", "....#...", "....#...", "....#...",
                                     "...#....", "..#.....", "........", "........"};
    EXPECT_EQ(Black(), want);
    POINT p;
    GetCurrentPositionEx(dc, &p);
    // The position is the given end point, though its pixel was not drawn.
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 6);
}

TEST_F(Shapes, ShallowLineStepsEvenly) {
    MoveToEx(dc, 0, 0, nullptr);
    // The height at column x is x / 4, rounded, with halves going down: column 2 (0.5) stays on
    // row 0, column 3 (0.75) moves to row 1, and column 7 (1.75) to row 2.
    LineTo(dc, 8, 2);
    std::vector<std::string> want = {"###.....", "...####.", ".......#", "........",
                                     "........", "........", "........", "........"};
    EXPECT_EQ(Black(), want);
}

TEST_F(Shapes, XorPenUndoesItselfEvenWhenWide) {
    // R2_NOT inverts what is there and ignores the pen colour. A pixel touched twice within one
    // line would flip back, so a wide line must visit each pixel once.
    SetROP2(dc, R2_NOT);
    SelectObject(dc, CreatePen(PS_SOLID, 3, 0));
    MoveToEx(dc, 1, 4, nullptr);
    LineTo(dc, 6, 4);
    // Row 3 is beside the line's own row 4, so black here proves the width.
    EXPECT_EQ(Color(dc, 3, 3), 0u);
    // LineTo left the position at 6,4, so it is moved back to draw the same line again.
    MoveToEx(dc, 1, 4, nullptr);
    LineTo(dc, 6, 4);
    for (const std::string& row : Black()) EXPECT_EQ(row, "........");
}

TEST_F(Shapes, Rop2AppliesToTheFillToo) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SetROP2(dc, R2_XORPEN);
    SetPixel(dc, 2, 2, RGB(0x12, 0x34, 0x56));
    HBRUSH b = CreateSolidBrush(RGB(0xFF, 0x00, 0xFF));
    SelectObject(dc, b);
    Rectangle(dc, 2, 2, 4, 4);
    // Each channel is XORed with the brush: 0x12 ^ 0xFF = 0xED, 0x34 ^ 0 = 0x34, 0x56 ^ 0xFF =
    // 0xA9. SetPixel stored its colour unchanged although the XOR mode was already on.
    EXPECT_EQ(Color(dc, 2, 2), RGB(0xED, 0x34, 0xA9));
}

TEST_F(Shapes, EllipseIsSymmetricAndInsideItsBox) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Ellipse(dc, 0, 0, 9, 9);  // with the null pen: an 8 x 8 box
    std::vector<std::string> pic = Black();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Columns 0 to 7 mirror as x and 7 - x. An ellipse one pixel off in size or position
            // would fail here.
            EXPECT_EQ(pic[y][x], pic[y][7 - x]) << x << "," << y;
            EXPECT_EQ(pic[y][x], pic[7 - y][x]) << x << "," << y;
        }
    EXPECT_EQ(pic[0][0], '.');
    EXPECT_EQ(pic[3][0], '#');
    EXPECT_EQ(pic[0][3], '#');
}

TEST_F(Shapes, EllipseOutlineIsClosed) {
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    // No pen is selected, so the outline comes from the DC's default black pen. The white brush
    // leaves the inside unmarked.
    Ellipse(dc, 0, 0, 8, 8);
    std::vector<std::string> pic = Black();
    // Every row and column of the box has outline pixels, none inside the centre.
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(pic[i].find('#'), std::string::npos) << i;
        bool col = false;
        // pic is indexed row first, so a column has to be gathered over all rows.
        for (int y = 0; y < 8; ++y) col |= pic[y][i] == '#';
        EXPECT_TRUE(col) << i;
    }
    EXPECT_EQ(pic[3][3], '.');
    EXPECT_EQ(pic[4][4], '.');
}

TEST_F(Shapes, RoundRectCutsItsCorners) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    RoundRect(dc, 0, 0, 9, 9, 4, 4);
    std::vector<std::string> pic = Black();
    EXPECT_EQ(pic[0][0], '.');
    EXPECT_EQ(pic[0][3], '#');
    EXPECT_EQ(pic[4][0], '#');
    // The opposite corner is checked as well, at 7,7, because the null pen shortens the 9 x 9 box
    // to 8 x 8.
    EXPECT_EQ(pic[7][7], '.');
    EXPECT_EQ(pic[4][4], '#');
}

TEST_F(Shapes, PolygonFillsItsInteriorAndFramesItsEdges) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // The slanted edge is x + y = 6. A pixel centre is at x + 0.5, y + 0.5, so a pixel is inside
    // while x + y < 5: five in row 0, one in row 4.
    POINT tri[3] = {{0, 0}, {6, 0}, {0, 6}};
    Polygon(dc, tri, 3);
    // Pixels whose centres lie inside.
    std::vector<std::string> want = {"#####...", "####....", "###.....", "##......",
                                     "#.......", "........", "........", "........"};
    EXPECT_EQ(Black(), want);
}

TEST_F(Shapes, FillFrameInvertRect) {
    RECT r{1, 1, 5, 4};
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    FrameRect(dc, &r, black);
    std::vector<std::string> want = {"........", ".####...", ".#..#...", ".####...",
                                     "........", "........", "........", "........"};
    EXPECT_EQ(Black(), want);
    // Inverts the whole rectangle, so the black frame turns white and the two white cells inside
    // it turn black.
    InvertRect(dc, &r);
    std::vector<std::string> inverted = {"........", "........", "..##....", "........",
                                         "........", "........", "........", "........"};
    EXPECT_EQ(Black(), inverted);
    FillRect(dc, &r, black);
    EXPECT_EQ(Color(dc, 4, 3), 0u);
    // Column 5 is the right edge of the rectangle and is not filled.
    EXPECT_EQ(Color(dc, 5, 3), kWhite);
}

TEST_F(Shapes, ViewportOriginMovesDrawing) {
    SetViewportOrgEx(dc, 2, 3, nullptr);
    SetPixel(dc, 0, 0, 0);
    EXPECT_EQ(Color(dc, 2, 3), 0u);  // device coordinates
    EXPECT_EQ(GetPixel(dc, 0, 0), 0u);
    // Logical column 6 is device column 8, one past the last on an 8-pixel surface.
    EXPECT_EQ(GetPixel(dc, 6, 0), CLR_INVALID);
}

TEST_F(Shapes, HatchBrushHonoursTheBackgroundMode) {
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, 0);
    SelectObject(dc, hatch);
    SetBkColor(dc, RGB(255, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    // The hatch line falls on row 0. In transparent mode the rows between the lines are not
    // painted and keep their white.
    PatBlt(dc, 0, 0, 8, 8, PATCOPY);
    EXPECT_EQ(Color(dc, 0, 0), 0u);
    EXPECT_EQ(Color(dc, 0, 1), kWhite);
    SetBkMode(dc, OPAQUE);
    PatBlt(dc, 0, 0, 8, 8, PATCOPY);
    // In opaque mode the same gap takes the background colour.
    EXPECT_EQ(Color(dc, 0, 1), RGB(255, 0, 0));
}

// A pen or brush deleted while selected stays until it is let go.
TEST_F(Shapes, DeletingASelectedObjectWaitsForItsRelease) {
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    SelectObject(dc, b);
    // Counted once the brush exists and is selected, so the drop by one below can only come from
    // DeleteObject.
    size_t live = win::testing::LiveObjectCount();
    EXPECT_TRUE(DeleteObject(b));
    // The brush leaves the count at once, although the DC goes on painting with it.
    EXPECT_EQ(win::testing::LiveObjectCount(), live - 1);
    PatBlt(dc, 0, 0, 1, 1, PATCOPY);
    EXPECT_EQ(Color(dc, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(SelectObject(dc, b), 0u);  // no longer selectable
    // Letting go still returns the old handle value. After this the object is gone, and its type
    // reads as 0.
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), b);
    EXPECT_EQ(GetObjectType(b), 0u);
    // A bitmap is held by one memory DC at a time.
    HBITMAP bm = CreateBitmap(2, 2, 1, 32, nullptr);
    HDC a = CreateCompatibleDC(0), c = CreateCompatibleDC(0);
    EXPECT_NE(SelectObject(a, bm), 0u);
    // The bitmap is still in a, so c is refused. Deleting a releases it, and the same call then
    // succeeds.
    EXPECT_EQ(SelectObject(c, bm), 0u);
    DeleteDC(a);
    EXPECT_NE(SelectObject(c, bm), 0u);
    DeleteDC(c);
    // The bitmap goes last, when no DC holds it any more.
    DeleteObject(bm);
}
