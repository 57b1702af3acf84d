// Fonts and text: metrics, extents, drawing in the text colour only, the
// background modes, alignment, DrawText's layout flags, code page 1252.
#include "gdi_fixture.h"

#include <string>
#include <vector>

using namespace win;
using gdi_test::GdiTest;

// Draws or measures strings on a small device context and checks the pixels and sizes that come
// back. Every test starts with a white 200 x 60 surface and a 12-pixel font selected. Ink reduces
// the surface to the box of its non-white pixels, so a test sets a background that is not white
// when the whole text cell, rather than the glyphs, has to show. Ink scans the entire surface, so
// a test that draws twice must whiten it in between. Faces are compared through Probe, by
// character widths and reported name.
class Text : public GdiTest {
protected:
    HDC dc = 0;
    HFONT font = 0;
    void SetUp() override {
        GdiTest::SetUp();
        dc = DeviceDC(200, 60, 32);
        PatBlt(dc, 0, 0, 200, 60, WHITENESS);
        font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Geneva");
        SelectObject(dc, font);
    }
    // Bounding box of pixels that are not white.
    RECT Ink() {
        // Starts inside out, so the first inked pixel sets all four sides. A blank surface returns
        // it unchanged, which is how a right of -1 tells that nothing was drawn.
        RECT r{1000, 1000, -1, -1};
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                if (Color(dc, x, y) != RGB(255, 255, 255)) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    // Right and bottom lie one past the last inked pixel: a single dot at (5, 5)
                    // gives {5, 5, 6, 6}.
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
};

TEST_F(Text, MetricsFollowTheRequestedHeight) {
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // A negative height in CreateFont asks for the character height, which is the cell height less
    // the internal leading: -12 gives 12.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 12);  // character height
    EXPECT_GT(tm.tmAveCharWidth, 3);
    // A positive height asks for the whole cell, internal leading included.
    HFONT cell = CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Times");
    SelectObject(dc, cell);
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_NEAR(tm.tmHeight, 20, 1);  // cell height
    SIZE sz;
    ASSERT_TRUE(GetTextExtentPoint32(dc, "Hello", 5, &sz));
    EXPECT_EQ(sz.cy, tm.tmHeight);
    int widths[5];
    // The range names one character, so only widths[0] is filled.
    ASSERT_TRUE(GetCharWidth(dc, 'H', 'H', widths));
    SIZE one;
    GetTextExtentPoint32(dc, "H", 1, &one);
    EXPECT_EQ(widths[0], one.cx);
    SIZE none;
    ASSERT_TRUE(GetTextExtentPoint32(dc, "", 0, &none));
    EXPECT_EQ(none.cx, 0);
}

TEST_F(Text, TextIsDrawnInTheTextColourOnly) {
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 10, 10, "Wg", 2);
    bool any = false;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            COLORREF c = Color(dc, x, y);
            // Smoothed glyph edges would give shades between red and white and fail here.
            ASSERT_TRUE(c == RGB(255, 0, 0) || c == RGB(255, 255, 255));
            any |= c == RGB(255, 0, 0);
        }
    // A blank surface passes the loop above, so at least one red pixel is required.
    EXPECT_TRUE(any);
    RECT ink = Ink();
    SIZE sz;
    GetTextExtentPoint32(dc, "Wg", 2, &sz);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + sz.cy);
    // A glyph may overhang its cell by a pixel on either side, hence 9 here and the extra 1 on the
    // right.
    EXPECT_GE(ink.left, 9);
    EXPECT_LE(ink.right, 10 + sz.cx + 1);
}

TEST_F(Text, OpaqueModeFillsTheCell) {
    SetBkColor(dc, RGB(0, 0, 255));
    SetBkMode(dc, OPAQUE);
    TextOut(dc, 5, 5, "ab", 2);
    SIZE sz;
    GetTextExtentPoint32(dc, "ab", 2, &sz);
    RECT ink = Ink();
    // The blue background fills the cell from its corner, so the ink box must equal the measured
    // extent exactly, whatever the shapes of the letters.
    EXPECT_EQ(ink.left, 5);
    EXPECT_EQ(ink.top, 5);
    EXPECT_EQ(ink.right, 5 + sz.cx);
    EXPECT_EQ(ink.bottom, 5 + sz.cy);
}

TEST_F(Text, AlignmentAndCurrentPosition) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, 0);
    SIZE sz;
    GetTextExtentPoint32(dc, "Mm", 2, &sz);
    // The point now names the cell's bottom right corner. The black cell ends just before x 100
    // and y 40, which Ink reports as 100 and 40.
    SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    TextOut(dc, 100, 40, "Mm", 2);
    RECT ink = Ink();
    EXPECT_EQ(ink.right, 100);
    EXPECT_EQ(ink.bottom, 40);
    PatBlt(dc, 0, 0, 200, 60, WHITENESS);
    // This also drops the earlier alignment, as TA_LEFT and TA_TOP are zero. TextOut then ignores
    // its own 0, 0, starts at the current position and moves that right by the text's width.
    SetTextAlign(dc, TA_UPDATECP);
    MoveToEx(dc, 3, 4, nullptr);
    TextOut(dc, 0, 0, "Mm", 2);
    POINT p;
    GetCurrentPositionEx(dc, &p);
    EXPECT_EQ(p.x, 3 + sz.cx);
    EXPECT_EQ(Ink().left, 3);
}

TEST_F(Text, ExtTextOutClipsAndFills) {
    RECT r{20, 10, 30, 50};
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, RGB(0, 0, 255));
    // ETO_OPAQUE fills the rectangle even in TRANSPARENT mode, while ETO_CLIPPED cuts the row of
    // letters, which starts at x 0, at its edges. The ink box is therefore the rectangle itself.
    ExtTextOut(dc, 0, 10, ETO_CLIPPED | ETO_OPAQUE, &r, "WWWWWWWW", 8, nullptr);
    RECT ink = Ink();
    EXPECT_EQ(ink.left, 20);
    EXPECT_EQ(ink.right, 30);
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.bottom, 50);
    // Explicit advances place each character.
    PatBlt(dc, 0, 0, 200, 60, WHITENESS);
    int dx[2] = {50, 50};
    ExtTextOut(dc, 0, 0, 0, nullptr, "ll", 2, dx);
    // The second letter starts at x 50, where two narrow letters at their natural advances would
    // not reach.
    EXPECT_GE(Ink().right, 50);
}

TEST_F(Text, DrawTextLayout) {
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    RECT r{0, 0, 200, 60};
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, 0);
    int h = DrawText(dc, "Hi", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    SIZE sz;
    GetTextExtentPoint32(dc, "Hi", 2, &sz);
    RECT ink = Ink();
    EXPECT_EQ(ink.left, (200 - sz.cx) / 2);
    EXPECT_EQ(ink.top, (60 - tm.tmHeight) / 2);
    // With DT_VCENTER the result runs from the rectangle's top to the text's bottom. For a line
    // height of 15 the text starts at (60 - 15) / 2 = 22 and the result is 37.
    EXPECT_EQ(h, (60 - tm.tmHeight) / 2 + tm.tmHeight);
    // Measuring draws nothing.
    PatBlt(dc, 0, 0, 200, 60, WHITENESS);
    // The width of 40 decides where lines wrap; the bottom of 0 is replaced by the measured
    // height.
    RECT calc{0, 0, 40, 0};
    int th = DrawText(dc, "one two three four", -1, &calc, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GT(th, tm.tmHeight);
    EXPECT_EQ(th % tm.tmHeight, 0);
    EXPECT_EQ(calc.bottom, th);
    EXPECT_EQ(Ink().right, -1);
    // Lines break at CR LF; an ampersand underlines unless told not to.
    RECT two{0, 0, 200, 60};
    EXPECT_EQ(DrawText(dc, "a\r\nb", -1, &two, DT_LEFT | DT_CALCRECT), 2 * tm.tmHeight);
    SIZE amp, plain;
    GetTextExtentPoint32(dc, "&x", 2, &amp);
    GetTextExtentPoint32(dc, "x", 1, &plain);
    RECT c1{0, 0, 200, 60}, c2{0, 0, 200, 60};
    DrawText(dc, "&x", -1, &c1, DT_SINGLELINE | DT_CALCRECT);
    DrawText(dc, "&x", -1, &c2, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    // As a prefix the ampersand takes no room, which leaves the width of x alone; DT_NOPREFIX
    // measures it as a character.
    EXPECT_EQ(c1.right, plain.cx);
    EXPECT_EQ(c2.right, amp.cx);
}

TEST_F(Text, DrawTextClipsToItsRectangleUnlessTold) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, 0);
    RECT r{0, 0, 10, 30};
    DrawText(dc, "WWWWW", -1, &r, DT_SINGLELINE);
    // The black cells run past x 10, so the clip edge shows exactly.
    EXPECT_EQ(Ink().right, 10);
    PatBlt(dc, 0, 0, 200, 60, WHITENESS);
    DrawText(dc, "WWWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(Ink().right, 10);
}

TEST_F(Text, CodePage1252) {
    // Bytes 0x80 and 0x92 are the euro sign and a quote mark: drawn as
    // those characters, not as the missing-glyph box that 0x81 gets.
    SIZE euro, quote, missing, e;
    GetTextExtentPoint32(dc, "\x80", 1, &euro);
    GetTextExtentPoint32(dc, "\x92", 1, &quote);
    GetTextExtentPoint32(dc, "\x81", 1, &missing);
    GetTextExtentPoint32(dc, "\xE9", 1, &e);
    EXPECT_GT(euro.cx, 0);
    // An equal width would suggest that the quote mark had fallen back to the same box.
    EXPECT_NE(quote.cx, missing.cx);
    EXPECT_GT(e.cx, 0);
}

TEST_F(Text, FacesOfBothSystemsAndStyles) {
    SIZE mono1, mono2;
    SelectObject(dc, CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Monaco"));
    GetTextExtentPoint32(dc, "iiii", 4, &mono1);
    GetTextExtentPoint32(dc, "WWWW", 4, &mono2);
    // A narrow and a wide letter taking the same room shows that the face is fixed pitch.
    EXPECT_EQ(mono1.cx, mono2.cx);
    SIZE normal, bold;
    SelectObject(dc, CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helvetica"));
    GetTextExtentPoint32(dc, "abcdef", 6, &normal);
    SelectObject(dc, CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Helvetica"));
    GetTextExtentPoint32(dc, "abcdef", 6, &bold);
    EXPECT_GT(bold.cx, normal.cx);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    char face[LF_FACESIZE];
    GetTextFace(dc, sizeof face, face);
    EXPECT_STREQ(face, "Helvetica");
    // An unknown face still draws.
    SelectObject(dc, CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "No Such Face"));
    SIZE any;
    EXPECT_TRUE(GetTextExtentPoint32(dc, "abc", 3, &any));
    EXPECT_GT(any.cx, 0);
}

// The widths of a face's glyphs, and the name GetTextFace gives for it.
struct FaceProbe {
    std::vector<int> widths;
    std::string face;
};

FaceProbe Probe(HDC dc, const char* name, int weight = FW_NORMAL) {
    HFONT f = CreateFont(-16, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, name);
    HGDIOBJ old = SelectObject(dc, f);
    FaceProbe p;
    // Characters 32 to 126 inclusive make 126 - 32 + 1 = 95 widths, so this size must change with
    // the range below.
    p.widths.resize(95);
    GetCharWidth32(dc, 32, 126, p.widths.data());
    char face[LF_FACESIZE] = {};
    GetTextFace(dc, sizeof face, face);
    p.face = face;
    // The old font goes back first, since a font must not be deleted while a device context has it
    // selected.
    SelectObject(dc, old);
    DeleteObject(f);
    return p;
}

TEST_F(Text, TheCommonFacesAreDrawnWithLiberation) {
    struct Case {
        const char* asked;
        const char* drawn;
    };
    const Case cases[] = {
        {"Times New Roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"Arial", "Liberation Sans"},
        {"HELVETICA", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},
        {"Geneva", "DejaVu Sans"},
        {"Monaco", "DejaVu Sans Mono"},
    };
    for (const Case& c : cases) {
        for (int weight : {FW_NORMAL, FW_BOLD}) {
            FaceProbe asked = Probe(dc, c.asked, weight), drawn = Probe(dc, c.drawn, weight);
            EXPECT_EQ(asked.widths, drawn.widths) << c.asked << " " << weight;
            // A face with a stand-in keeps its own name.
            EXPECT_EQ(asked.face, c.asked);
        }
    }
    // Guards against every name resolving to one face, which would satisfy the width checks in the
    // loop.
    EXPECT_NE(Probe(dc, "Arial").widths, Probe(dc, "Times New Roman").widths);
    // A face that is nowhere is drawn with a fallback, and named after it.
    FaceProbe none = Probe(dc, "No Such Face At All");
    EXPECT_NE(none.face, "No Such Face At All");
    EXPECT_FALSE(none.face.empty());
    // The reported name must lead to the same face: asking for it directly gives the same widths.
    EXPECT_EQ(none.widths, Probe(dc, none.face.c_str()).widths);
}

TEST_F(Text, TextOnAnEightBitDisplayUsesThePaletteColour) {
    SetDisplayDepth(8);
    HDC d8 = DeviceDC(40, 20, 8);
    SelectObject(d8, font);
    SetBkMode(d8, TRANSPARENT);
    SetTextColor(d8, RGB(0, 0, 255));
    PatBlt(d8, 0, 0, 40, 20, WHITENESS);
    TextOut(d8, 0, 0, "X", 1);
    bool found = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            uint32_t v = Raw(d8, x, y);
            // Raw gives the stored palette index: 252 for the blue text and 255 for the white
            // ground. Another value would mean a blended or wrongly matched colour.
            ASSERT_TRUE(v == 252u || v == 255u) << v;
            found |= v == 252u;
        }
    EXPECT_TRUE(found);
}
