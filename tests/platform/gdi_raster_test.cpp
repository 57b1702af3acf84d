// The ternary raster codes by truth table at 1 and 8 bits, the rules
// between one-bit and colour bitmaps, and stretching.
#include "gdi_fixture.h"

using namespace win;
using gdi_test::GdiTest;

namespace {

// The name is only printed with a failure; Expected goes by the code alone.
struct NamedRop {
    const char* name;
    DWORD rop;
};

// Two tests loop over this table and check each code against Expected, so a new entry needs its
// own case there. Two entries are given by number because wingdi.h has no constant for them.
const NamedRop kListed[] = {
    {"SRCCOPY", SRCCOPY},       {"SRCAND", SRCAND},         {"SRCINVERT", SRCINVERT}, {"SRCPAINT", SRCPAINT},
    {"DSna", 0x00220326},       {"MERGEPAINT", MERGEPAINT}, {"PSDPxax", 0x00B8074A},  {"PATCOPY", PATCOPY},
    {"DSTINVERT", DSTINVERT},   {"BLACKNESS", BLACKNESS},   {"WHITENESS", WHITENESS}, {"PATINVERT", PATINVERT},
    {"NOTSRCCOPY", NOTSRCCOPY}, {"SRCERASE", SRCERASE},     {"MERGECOPY", MERGECOPY},
};

// What each listed code means, written out as Boolean functions.
uint32_t Expected(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
    // Works on whole 32-bit words, so the inverting cases also set bits above the pixel depth and
    // callers must mask the result. DSTINVERT with d = 0x0F returns 0xFFFFFFF0, which & 0xFF makes
    // 0xF0.
    switch (rop) {
    case SRCCOPY: return s;
    case SRCAND: return s & d;
    case SRCINVERT: return s ^ d;
    case SRCPAINT: return s | d;
    case 0x00220326: return d & ~s;
    case MERGEPAINT: return d | ~s;
    // The source chooses bit by bit: where it is 1 the destination stays, where it is 0 the
    // pattern comes in. With p = 0x3C, s = 0x5A and d = 0x0F that is 0x0A | 0x24 = 0x2E.
    case 0x00B8074A: return (s & d) | (~s & p);
    case PATCOPY: return p;
    case DSTINVERT: return ~d;
    case BLACKNESS: return 0;
    case WHITENESS: return ~0u;
    case PATINVERT: return p ^ d;
    case NOTSRCCOPY: return ~s;
    case SRCERASE: return s & ~d;
    case MERGECOPY: return p & s;
    }
    // Reached only by a code without a case above. The callers mask it to 1 or to 0xAD, so a
    // forgotten case shows up as mismatching pixels, except where a code happens to give just that
    // value.
    return 0xDEAD;
}

}  // namespace

// Bits 16 to 23 of a ternary code are its truth table: bit k is the result for pattern, source and
// destination bits that spell k, the pattern being the highest. A blit over eight pixels that run
// through k = 0..7 therefore reads the table back. SRCCOPY has index 0xCC, so pixels 2, 3, 6 and 7
// come out set.
class RasterTruthTable : public GdiTest {
protected:
    // Eight pixels in a row: pixel k has pattern bit k>>2, source bit
    // (k>>1)&1 and destination bit k&1 (one bit per pixel).
    void RunMono(DWORD rop, uint32_t* out) {
        HDC dst = DeviceDC(8, 1, 1);
        HDC src = DeviceDC(8, 1, 1);
        // Pixel 6 is binary 110: pattern 1, source 1, destination 0. SRCINVERT must leave 1 there,
        // which is bit 6 of its index 0x66.
        for (int k = 0; k < 8; ++k) {
            SetPixel(dst, k, 0, (k & 1) ? RGB(255, 255, 255) : 0);
            SetPixel(src, k, 0, ((k >> 1) & 1) ? RGB(255, 255, 255) : 0);
        }
        // The leftmost pixel is the high bit of a byte, so 0x0F sets the right half of a row. Only
        // the first byte of each two-byte row carries pixels; the second is padding.
        uint8_t rows[16] = {};                           // 8 x 8 one-bit pattern, 16-bit aligned rows
        for (int y = 0; y < 8; ++y) rows[2 * y] = 0x0F;  // pixels 4..7 set
        HBITMAP pat = CreateBitmap(8, 8, 1, 1, rows);
        // The brush origin is left at 0,0, so destination pixel k takes pattern column k. A
        // shifted origin would break the pairing of the three operands.
        HBRUSH brush = CreatePatternBrush(pat);
        SelectObject(dst, brush);
        // A fatal assertion returns from the function it stands in, so this helper has to be void
        // and hands its pixels back through out.
        ASSERT_TRUE(BitBlt(dst, 0, 0, 8, 1, src, 0, 0, rop));
        for (int k = 0; k < 8; ++k) out[k] = Raw(dst, k, 0);
    }
};

TEST_F(RasterTruthTable, ListedCodesAtOneBit) {
    for (const NamedRop& r : kListed) {
        uint32_t got[8];
        RunMono(r.rop, got);
        for (int k = 0; k < 8; ++k) {
            // Takes k apart in the way RunMono laid the pixels out. For k = 5 the operands are p =
            // 1, s = 0, d = 1, and PATINVERT gives 0. The last & 1 drops the high bits that ~
            // sets.
            uint32_t want = Expected(r.rop, (k >> 2) & 1, (k >> 1) & 1, k & 1) & 1;
            EXPECT_EQ(got[k], want) << r.name << " pixel " << k;
        }
    }
}

TEST_F(RasterTruthTable, EveryIndexAtOneBitIsItsOwnTruthTable) {
    for (int code = 0; code < 256; ++code) {
        uint32_t got[8];
        // The low word is left at zero, so SRCCOPY arrives as 0x00CC0000 and not 0x00CC0020. The
        // blit has to go by the index byte alone, for codes without a name as well.
        RunMono(DWORD(code) << 16, got);
        // No second table is needed here: the index is itself the list of expected pixels, lowest
        // bit first.
        for (int k = 0; k < 8; ++k) ASSERT_EQ(got[k], uint32_t((code >> k) & 1)) << "code " << code;
    }
}

// At 8 bits, palette indices combine bitwise: with pattern 0xF0, source
// 0xCC and destination 0xAA every code gives its own index.
TEST_F(RasterTruthTable, EveryIndexAtEightBitsCombinesIndicesBitwise) {
    HBITMAP patBm;
    HDC patDC = SectionDC(8, 8, 8, {}, &patBm);
    HBRUSH oldBrush = HBRUSH(SelectObject(patDC, GetStockObject(BLACK_BRUSH)));
    (void)oldBrush;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) SetPixel(patDC, x, y, RGB(0xF0, 0xF0, 0xF0));
    // Confirms that a grey level is stored as the index of the same value. The bitwise check below
    // means nothing unless the pattern really holds 0xF0.
    ASSERT_EQ(Raw(patDC, 3, 3), 0xF0u);
    HBRUSH brush = CreatePatternBrush(patBm);
    // One pixel is enough. Bit j of 0xF0, 0xCC and 0xAA is (j >> 2) & 1, (j >> 1) & 1 and j & 1,
    // so the eight bits of a single pixel stand in for the eight pixels of RunMono. Code 0x5A is P
    // ^ D, and 0xF0 ^ 0xAA is 0x5A.
    HDC src = SectionDC(1, 1, 8);
    HDC dst = SectionDC(1, 1, 8);
    SetPixel(src, 0, 0, RGB(0xCC, 0xCC, 0xCC));
    SelectObject(dst, brush);
    for (int code = 0; code < 256; ++code) {
        // The blit before this one overwrote the destination, which is also an operand, so it is
        // set afresh for each code.
        SetPixel(dst, 0, 0, RGB(0xAA, 0xAA, 0xAA));
        ASSERT_EQ(Raw(dst, 0, 0), 0xAAu);
        BitBlt(dst, 0, 0, 1, 1, src, 0, 0, DWORD(code) << 16);
        ASSERT_EQ(Raw(dst, 0, 0), uint32_t(code)) << "code " << code;
    }
}

TEST_F(RasterTruthTable, ListedCodesOnEightBitValues) {
    // 4 x 4 cells mixing several index values per operand.
    const uint32_t P = 0x3C, S[4] = {0x00, 0xFF, 0x5A, 0x81}, D[4] = {0x0F, 0xF0, 0x99, 0x66};
    HBITMAP patBm;
    HDC patDC = SectionDC(8, 8, 8, {}, &patBm);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) SetPixel(patDC, x, y, RGB(P, P, P));
    HBRUSH brush = CreatePatternBrush(patBm);
    HDC src = SectionDC(4, 4, 8);
    HDC dst = SectionDC(4, 4, 8);
    SelectObject(dst, brush);
    for (const NamedRop& r : kListed) {
        // The source varies by column and the destination by row, so the 16 cells hold each
        // pairing of S and D once, under one constant pattern value.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                SetPixel(src, x, y, RGB(S[x], S[x], S[x]));
                SetPixel(dst, x, y, RGB(D[y], D[y], D[y]));
            }
        BitBlt(dst, 0, 0, 4, 4, src, 0, 0, r.rop);
        // Cell 2,1 under SRCERASE, for example, has s = 0x5A and d = 0xF0, so 0x5A & 0x0F = 0x0A
        // is wanted.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(Raw(dst, x, y), Expected(r.rop, P, S[x], D[y]) & 0xFF) << r.name << " " << x << "," << y;
    }
}

TEST_F(RasterTruthTable, PatBltUsesTheBrushAndRefusesSourceCodes) {
    HDC dc = DeviceDC(4, 4, 32);
    SelectObject(dc, CreateSolidBrush(RGB(10, 20, 30)));
    EXPECT_TRUE(PatBlt(dc, 0, 0, 4, 4, PATCOPY));
    EXPECT_EQ(Color(dc, 3, 3), RGB(10, 20, 30));
    EXPECT_TRUE(PatBlt(dc, 0, 0, 2, 2, DSTINVERT));
    // Each channel is inverted on its own: 255 - 10, 255 - 20 and 255 - 30.
    EXPECT_EQ(Color(dc, 1, 1), RGB(245, 235, 225));
    EXPECT_TRUE(PatBlt(dc, 4, 4, -2, -2, BLACKNESS));  // negative sizes count back
    EXPECT_EQ(Color(dc, 3, 3), 0u);
    // The black square ran back from 4 over columns and rows 2 and 3, so this pixel must still
    // hold the inverted colour.
    EXPECT_EQ(Color(dc, 1, 1), RGB(245, 235, 225));
    // SRCCOPY needs a source and PatBlt has none to give, so the call reports failure.
    EXPECT_FALSE(PatBlt(dc, 0, 0, 4, 4, SRCCOPY));
    // A null brush paints nothing with a code that uses the pattern.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    PatBlt(dc, 0, 0, 4, 4, PATCOPY);
    // This corner lies outside both small squares. It still holds the first fill only if neither
    // the refused code nor the null brush painted anything.
    EXPECT_EQ(Color(dc, 0, 3), RGB(10, 20, 30));
}

using MonoColour = GdiTest;

TEST_F(MonoColour, OneBitSourceTakesDestinationTextAndBackgroundColours) {
    HDC mono = DeviceDC(2, 1, 1);
    SetPixel(mono, 0, 0, 0);                   // bit 0
    SetPixel(mono, 1, 0, RGB(255, 255, 255));  // bit 1
    ASSERT_EQ(Raw(mono, 0, 0), 0u);
    ASSERT_EQ(Raw(mono, 1, 0), 1u);
    for (int bpp : {8, 16, 24, 32}) {
        // The display depth is switched before the destination is made. Red and blue come back
        // exactly at 8 bits too, since both are static palette entries.
        SetDisplayDepth(bpp == 8 ? 8 : 32);
        HDC dst = DeviceDC(2, 1, bpp);
        SetTextColor(dst, RGB(255, 0, 0));
        SetBkColor(dst, RGB(0, 0, 255));
        // Colours of the source DC play no part.
        SetTextColor(mono, RGB(0, 255, 0));
        SetBkColor(mono, RGB(255, 255, 0));
        // A clear bit becomes the text colour and a set bit the background colour, so bits 0, 1
        // turn into red, blue.
        BitBlt(dst, 0, 0, 2, 1, mono, 0, 0, SRCCOPY);
        EXPECT_EQ(Color(dst, 0, 0), RGB(255, 0, 0)) << bpp;
        EXPECT_EQ(Color(dst, 1, 0), RGB(0, 0, 255)) << bpp;
    }
}

TEST_F(MonoColour, ColourSourceGivesWhiteWhereItHasTheSourceBackground) {
    // The 8-bit case has a test of its own below, since it compares palette indices.
    for (int bpp : {16, 24, 32}) {
        HDC src = DeviceDC(3, 1, bpp);
        SetPixel(src, 0, 0, RGB(200, 100, 50));
        SetPixel(src, 1, 0, RGB(255, 255, 255));
        SetPixel(src, 2, 0, RGB(0, 0, 0));
        // The background equals pixel 0 only. At 16 bits the stored pixel has lost its low bits,
        // so the background must be brought to the same depth before the comparison, or pixel 0
        // would not match.
        SetBkColor(src, RGB(200, 100, 50));
        HDC mono = DeviceDC(3, 1, 1);
        SetBkColor(mono, RGB(0, 0, 0));  // the destination's colours do not count
        BitBlt(mono, 0, 0, 3, 1, src, 0, 0, SRCCOPY);
        EXPECT_EQ(Raw(mono, 0, 0), 1u) << bpp;
        EXPECT_EQ(Raw(mono, 1, 0), 0u) << bpp;  // white but not the background
        EXPECT_EQ(Raw(mono, 2, 0), 0u) << bpp;
    }
}

TEST_F(MonoColour, EightBitDeviceSourceComparesPaletteIndices) {
    SetDisplayDepth(8);
    HDC src = DeviceDC(2, 1, 8);
    SetPixel(src, 0, 0, RGB(255, 0, 0));  // static entry 249
    SetPixel(src, 1, 0, RGB(0, 0, 255));  // 252
    ASSERT_EQ(Raw(src, 0, 0), 249u);
    SetBkColor(src, RGB(0, 0, 255));
    HDC mono = DeviceDC(2, 1, 1);
    // The background, blue, is index 252. Pixel 0 holds 249 and gives 0; pixel 1 holds 252 and
    // gives 1.
    BitBlt(mono, 0, 0, 2, 1, src, 0, 0, SRCCOPY);
    EXPECT_EQ(Raw(mono, 0, 0), 0u);
    EXPECT_EQ(Raw(mono, 1, 0), 1u);
}

// The masked draw of the graphic objects: a mask cut into the destination
// with 0x220326, the picture (black outside the mask) ORed in.
TEST_F(MonoColour, MaskedDrawKeepsTheDestinationOutsideTheMask) {
    HDC dst = DeviceDC(4, 1, 32);
    SelectObject(dst, GetStockObject(WHITE_BRUSH));
    PatBlt(dst, 0, 0, 4, 1, PATCOPY);
    HDC mask = DeviceDC(4, 1, 1);
    PatBlt(mask, 0, 0, 4, 1, BLACKNESS);
    SetPixel(mask, 1, 0, RGB(255, 255, 255));
    SetPixel(mask, 2, 0, RGB(255, 255, 255));
    HDC image = DeviceDC(4, 1, 32);
    SetPixel(image, 1, 0, RGB(10, 20, 30));
    SetPixel(image, 2, 0, RGB(40, 50, 60));
    // These colours expand the mask to all ones where it is set and to zero elsewhere. Then d & ~s
    // blackens pixels 1 and 2 and leaves 0 and 3 as they were.
    SetBkColor(dst, RGB(255, 255, 255));
    SetTextColor(dst, 0);
    BitBlt(dst, 0, 0, 4, 1, mask, 0, 0, 0x00220326);
    // Must follow the cut: ORed onto the white that was there before, the picture would stay
    // white.
    BitBlt(dst, 0, 0, 4, 1, image, 0, 0, SRCPAINT);
    EXPECT_EQ(Color(dst, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(Color(dst, 1, 0), RGB(10, 20, 30));
    EXPECT_EQ(Color(dst, 2, 0), RGB(40, 50, 60));
    EXPECT_EQ(Color(dst, 3, 0), RGB(255, 255, 255));
}

TEST_F(MonoColour, MonoPatternBrushUsesTextAndBackgroundColours) {
    uint8_t rows[16] = {};
    // 0x55 is 01010101 and 0xAA is 10101010, so even rows start with a clear pixel and odd rows
    // with a set one, which makes a checkerboard.
    for (int y = 0; y < 8; ++y) rows[2 * y] = (y % 2) ? 0xAA : 0x55;
    HBITMAP pat = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(pat);
    DeleteObject(pat);  // the brush keeps its own copy
    HDC dc = DeviceDC(8, 2, 32);
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(4, 5, 6));
    SelectObject(dc, brush);
    PatBlt(dc, 0, 0, 8, 2, PATCOPY);
    EXPECT_EQ(Color(dc, 0, 0), RGB(1, 2, 3));  // 0x55: bit 7 clear
    EXPECT_EQ(Color(dc, 1, 0), RGB(4, 5, 6));
    EXPECT_EQ(Color(dc, 0, 1), RGB(4, 5, 6));
    // The pattern tiles from the brush origin.
    SetBrushOrgEx(dc, 1, 0, nullptr);
    PatBlt(dc, 0, 0, 8, 1, PATCOPY);
    // With the origin at 1, destination column x shows pattern column x - 1. Pixel 1 now takes the
    // clear column 0 and so the text colour; it had the background colour before.
    EXPECT_EQ(Color(dc, 1, 0), RGB(1, 2, 3));
}

using Stretch = GdiTest;

TEST_F(Stretch, GrowRepeatsAndShrinkDeletesScans) {
    HDC src = DeviceDC(2, 2, 32);
    SetPixel(src, 0, 0, RGB(1, 0, 0));
    SetPixel(src, 1, 0, RGB(2, 0, 0));
    SetPixel(src, 0, 1, RGB(3, 0, 0));
    SetPixel(src, 1, 1, RGB(4, 0, 0));
    HDC big = DeviceDC(4, 4, 32);
    SetStretchBltMode(big, COLORONCOLOR);
    StretchBlt(big, 0, 0, 4, 4, src, 0, 0, 2, 2, SRCCOPY);
    // Target column x reads source column x * 2 / 4, and rows do the same, so each source pixel
    // fills a 2 x 2 block.
    const int want[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetRValue(Color(big, x, y)), want[y][x]) << x << "," << y;

    HDC wide = DeviceDC(4, 1, 32);
    for (int x = 0; x < 4; ++x) SetPixel(wide, x, 0, RGB(BYTE(10 * (x + 1)), 0, 0));
    HDC small = DeviceDC(2, 1, 32);
    SetStretchBltMode(small, STRETCH_DELETESCANS);
    // Two source columns fall on each target column and the first is kept: targets 0 and 1 read
    // columns 0 and 2, with reds 10 and 30. Columns 1 and 3 are dropped, not averaged.
    StretchBlt(small, 0, 0, 2, 1, wide, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(GetRValue(Color(small, 0, 0)), 10);
    EXPECT_EQ(GetRValue(Color(small, 1, 0)), 30);
}

TEST_F(Stretch, ShrinkingMonoWithBlackOnWhiteKeepsBlack) {
    HDC src = DeviceDC(4, 1, 1);
    PatBlt(src, 0, 0, 4, 1, WHITENESS);
    SetPixel(src, 1, 0, 0);  // a black pixel that a plain shrink would drop
    HDC dst = DeviceDC(2, 1, 1);
    PatBlt(dst, 0, 0, 2, 1, WHITENESS);
    SetStretchBltMode(dst, BLACKONWHITE);
    // BLACKONWHITE combines the merged pixels with AND. Target 0 covers source bits 1 and 0 and
    // gives 0; target 1 covers 1 and 1 and gives 1.
    StretchBlt(dst, 0, 0, 2, 1, src, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(Raw(dst, 0, 0), 0u);
    EXPECT_EQ(Raw(dst, 1, 0), 1u);
    SetStretchBltMode(dst, COLORONCOLOR);
    // The same shrink without combining keeps source column 0 only, which is white, so the black
    // pixel is lost.
    StretchBlt(dst, 0, 0, 2, 1, src, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(Raw(dst, 0, 0), 1u);
}

TEST_F(Stretch, NegativeWidthMirrors) {
    HDC src = DeviceDC(3, 1, 32);
    for (int x = 0; x < 3; ++x) SetPixel(src, x, 0, RGB(BYTE(x + 1), 0, 0));
    HDC dst = DeviceDC(3, 1, 32);
    // Drawing starts at column 2 and runs left, with column 2 itself included: targets 2, 1, 0
    // take source columns 0, 1, 2.
    StretchBlt(dst, 2, 0, -3, 1, src, 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(GetRValue(Color(dst, 0, 0)), 3);
    EXPECT_EQ(GetRValue(Color(dst, 2, 0)), 1);
}

TEST_F(Stretch, OverlappingBlitOnOneSurfaceReadsTheOldPixels) {
    HDC dc = DeviceDC(4, 1, 32);
    for (int x = 0; x < 4; ++x) SetPixel(dc, x, 0, RGB(BYTE(x + 1), 0, 0));
    // A plain left-to-right copy in place would read pixels it has just written and spread the
    // value 1 over the row. The row must end as 1, 1, 2, 3.
    BitBlt(dc, 1, 0, 3, 1, dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetRValue(Color(dc, 1, 0)), 1);
    EXPECT_EQ(GetRValue(Color(dc, 2, 0)), 2);
    EXPECT_EQ(GetRValue(Color(dc, 3, 0)), 3);
}

TEST_F(Stretch, SourceOutsideItsBitmapDrawsNothingThere) {
    HDC src = DeviceDC(2, 2, 32);
    PatBlt(src, 0, 0, 2, 2, BLACKNESS);
    HDC dst = DeviceDC(4, 4, 32);
    PatBlt(dst, 0, 0, 4, 4, WHITENESS);
    // Target 0,0 reads source 1,1, the last pixel there is. Its neighbours would read column 2 or
    // row 2, outside the bitmap, and keep their white.
    BitBlt(dst, 0, 0, 4, 4, src, 1, 1, SRCCOPY);
    EXPECT_EQ(Color(dst, 0, 0), 0u);
    EXPECT_EQ(Color(dst, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(Color(dst, 0, 1), RGB(255, 255, 255));
}

TEST_F(Stretch, ColoursConvertBetweenDepths) {
    HDC src = DeviceDC(1, 1, 32);
    SetPixel(src, 0, 0, RGB(0xFC, 0xF3, 0x05));
    HDC d16 = DeviceDC(1, 1, 16);
    BitBlt(d16, 0, 0, 1, 1, src, 0, 0, SRCCOPY);
    // Each channel keeps its top five bits: 0xFC gives 31, 0xF3 gives 30 and 0x05 gives 0, where
    // rounding to the nearest step would give 1.
    EXPECT_EQ(Raw(d16, 0, 0), (31u << 10) | (30u << 5) | 0u);
    // Going back, the high bits are repeated in the low ones, so 30 becomes (30 << 3) | (30 >> 2)
    // = 247 = 0xF7, and 31 reaches the full 0xFF.
    EXPECT_EQ(Color(d16, 0, 0), RGB(0xFF, 0xF7, 0x00));
    HDC d24 = DeviceDC(1, 1, 24);
    BitBlt(d24, 0, 0, 1, 1, d16, 0, 0, SRCCOPY);
    EXPECT_EQ(Color(d24, 0, 0), RGB(0xFF, 0xF7, 0x00));
    // Grey-table 8-bit section: nearest entry.
    HDC d8 = SectionDC(1, 1, 8);
    SetPixel(src, 0, 0, RGB(100, 100, 100));
    BitBlt(d8, 0, 0, 1, 1, src, 0, 0, SRCCOPY);
    EXPECT_EQ(Raw(d8, 0, 0), 100u);
}

// The unscaled copy, at offsets that put the source partly or wholly
// outside its bitmap, against each pixel read where it comes from.
TEST_F(Stretch, UnscaledCopiesMatchThePixelsTheyRead) {
    HDC src = DeviceDC(5, 4, 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) SetPixel(src, x, y, RGB(BYTE(x + 1), BYTE(y + 1), 7));
    // A fixed seed gives the same 200 rounds in each run, so the round number in a failure message
    // is enough to find the case again.
    uint32_t seed = 5;
    auto next = [&](int n) {
        // Unsigned arithmetic wraps by definition. The result is taken from the upper half, as the
        // low bits of such a generator repeat quickly. n must be above zero.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    HDC dst = DeviceDC(8, 8, 32);
    for (int round = 0; round < 200; ++round) {
        PatBlt(dst, 0, 0, 8, 8, WHITENESS);
        // Positions run from -2 to 7 and sizes from 1 to 9 on an 8 x 8 target, so blits hang over
        // each edge.
        int dx = next(10) - 2, dy = next(10) - 2, w = next(9) + 1, h = next(9) + 1;
        // Source offsets run from -7 to 6 and from -6 to 5 around a 5 x 4 bitmap, enough to miss
        // it entirely. The blit must still return success then.
        int sx = next(14) - 7, sy = next(12) - 6;
        ASSERT_TRUE(BitBlt(dst, dx, dy, w, h, src, sx, sy, SRCCOPY));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Maps a target pixel back to its source. With dx = 2 and sx = -1, x = 3 reads
                // column 0, while x = 2 reads column -1 and must stay white.
                int fx = x - dx + sx, fy = y - dy + sy;
                bool inside = x >= dx && x < dx + w && y >= dy && y < dy + h && fx >= 0 && fx < 5 && fy >= 0 && fy < 4;
                COLORREF want = inside ? RGB(BYTE(fx + 1), BYTE(fy + 1), 7) : RGB(255, 255, 255);
                ASSERT_EQ(Color(dst, x, y), want) << round << ": " << x << "," << y;
            }
    }
}
