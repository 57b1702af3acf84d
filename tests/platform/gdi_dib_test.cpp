// Device-independent bitmaps: the packed form, round trips at every depth
// with both kinds of colour table, and the row order.
#include <cstring>

#include "gdi_fixture.h"

using namespace win;
using gdi_test::GdiTest;

namespace {

// Sets size and depth alone; the tests count on BITMAPINFO's own starting values for the rest,
// such as the header size of 40 and the single plane. A positive height means bottom-up rows, a
// negative one top-down.
BITMAPINFO Info(int w, int h, int bpp) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biBitCount = WORD(bpp);
    return info;
}

// A pattern of distinct pixel values that fits the depth.
std::vector<uint8_t> Pattern(int w, int h, int bpp) {
    // Rows are padded to four bytes: 5 pixels at 24 bits use 15 bytes of a 16-byte row.
    size_t row = DIBRowBytes(bpp, w);
    std::vector<uint8_t> bits(row * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (size_t i = 0; i < row; ++i) bits[size_t(y) * row + i] = uint8_t(31 * y + 7 * i + 3);
    // Row padding stays zero; 16-bit pixels keep their top bit clear.
    size_t used = (size_t(bpp) * w + 7) / 8;
    // The round trip compares whole rows byte by byte, so bits that belong to no pixel must hold
    // the value that GetDIBits writes back, which is zero.
    for (int y = 0; y < h; ++y) {
        for (size_t i = used; i < row; ++i) bits[size_t(y) * row + i] = 0;
        // A 16-bit pixel has five bits for each colour and one left over. That one is the top bit
        // of the second byte, as the low byte comes first.
        if (bpp == 16)
            for (int x = 0; x < w; ++x) bits[size_t(y) * row + 2 * x + 1] &= 0x7F;
        // The fourth byte of a 32-bit pixel holds no colour.
        if (bpp == 32)
            for (int x = 0; x < w; ++x) bits[size_t(y) * row + 4 * x + 3] = 0;
        if (bpp == 1 || bpp == 4) {
            // Clear the unused low bits of the last byte.
            int spare = int(used * 8 - size_t(bpp) * w);
            // For 5 pixels at 1 bit, spare is 8 - 5 = 3 and the mask is 0xF8; at 4 bits it is 24 -
            // 20 = 4 and the mask is 0xF0.
            bits[size_t(y) * row + used - 1] &= uint8_t(0xFF << spare);
        }
    }
    return bits;
}

}  // namespace

TEST(DibForm, RowBytesAndColourCounts) {
    // Bits are rounded up to whole groups of four bytes: 24 bits give 4 bytes, 33 bits give 8.
    EXPECT_EQ(DIBRowBytes(24, 1), 4u);
    EXPECT_EQ(DIBRowBytes(1, 33), 8u);
    EXPECT_EQ(DIBRowBytes(8, 512), 512u);
    EXPECT_EQ(DIBRowBytes(4, 3), 4u);
    BITMAPINFOHEADER h;
    h.biBitCount = 8;
    // A used count of 0 stands for the full table of the depth, or for no table at 24 bits. A
    // count beyond what the depth can index is cut down, so 300 at one bit gives 2.
    EXPECT_EQ(DIBColorCount(h), 256u);
    h.biClrUsed = 20;
    EXPECT_EQ(DIBColorCount(h), 20u);
    h.biBitCount = 24;
    h.biClrUsed = 0;
    EXPECT_EQ(DIBColorCount(h), 0u);
    h.biBitCount = 1;
    h.biClrUsed = 300;
    EXPECT_EQ(DIBColorCount(h), 2u);
}

TEST(DibForm, PackedHeaderIsLittleEndianFieldByField) {
    // The two bytes of 0x0102 differ, so a swapped order would show. The height -3 is stored as FD
    // FF FF FF.
    BITMAPINFO info = Info(0x0102, -3, 4);
    info.bmiHeader.biClrUsed = 2;
    info.bmiColors[0] = RGBQUAD{1, 2, 3, 0};
    info.bmiColors[1] = RGBQUAD{4, 5, 6, 0};
    uint8_t buf[64] = {};
    // 40 bytes of header and two colours of four bytes make 48.
    ASSERT_EQ(WriteBitmapInfo(info, DIB_RGB_COLORS, buf, sizeof buf), 48u);
    const uint8_t head[] = {40, 0, 0, 0, 2, 1, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 1, 0, 4, 0};
    EXPECT_EQ(std::memcmp(buf, head, sizeof head), 0);
    // The used count sits at offset 32 and the table starts at 40. The second colour starts at 44
    // and is stored blue, green, red, so its red is at 46.
    EXPECT_EQ(buf[32], 2);
    EXPECT_EQ(buf[40], 1);
    EXPECT_EQ(buf[46], 6);
    BITMAPINFO back;
    ASSERT_EQ(ReadBitmapInfo(buf, 48, DIB_RGB_COLORS, &back), 48u);
    EXPECT_EQ(back.bmiHeader.biWidth, 0x102);
    EXPECT_EQ(back.bmiHeader.biHeight, -3);
    EXPECT_EQ(back.bmiColors[1].rgbRed, 6);
    // Too short for its table, or a nonsense header: refused.
    EXPECT_EQ(ReadBitmapInfo(buf, 47, DIB_RGB_COLORS, &back), 0u);
    // Offset 14 is the low byte of the bit count, and 7 is no valid depth.
    buf[14] = 7;
    EXPECT_EQ(ReadBitmapInfo(buf, 48, DIB_RGB_COLORS, &back), 0u);
    // Palette-index tables are two bytes an entry.
    info.bmiIndices[0] = 0x1234;
    // Two indices of two bytes after the header make 44, low byte first.
    EXPECT_EQ(WriteBitmapInfo(info, DIB_PAL_COLORS, buf, sizeof buf), 44u);
    EXPECT_EQ(buf[40], 0x34);
    EXPECT_EQ(buf[41], 0x12);
}

TEST(DibForm, HugeColourCountIsRefusedNotRead) {
    uint8_t buf[44] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    // These four bytes make the used count 0x7FFFFFFF. At four bytes a colour the table would run
    // far past the 44 bytes given, and its size overflows 32 bits, so the header must be refused
    // before the table is read.
    buf[32] = 0xFF;
    buf[33] = 0xFF;
    buf[34] = 0xFF;
    buf[35] = 0x7F;
    BITMAPINFO out;
    EXPECT_EQ(ReadBitmapInfo(buf, sizeof buf, DIB_RGB_COLORS, &out), 0u);
}

// The parameter is the depth in bits per pixel; each depth gets its own fresh drawing state from
// GdiTest.
class DibRoundTrip : public GdiTest, public ::testing::WithParamInterface<int> {};

// Into a bitmap of the same depth and back: the pixels come back exactly,
// with an RGB table and with a palette-index table.
TEST_P(DibRoundTrip, SameDepthBitmapKeepsThePixels) {
    int bpp = GetParam();
    const int w = 5, h = 3;
    std::vector<uint8_t> bits = Pattern(w, h, bpp);
    BITMAPINFO info = Info(w, h, bpp);
    // Distinct colours so that matching back by colour is exact.
    HDC screen = CreateCompatibleDC(0);
    LOGPALETTE lp;
    lp.palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        // Palette and colour table hold the same colours in the same order, so index i means one
        // colour under either usage. RGBQUAD lists blue first, which is why the order of the
        // values is reversed.
        lp.palPalEntry[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
        info.bmiColors[i] = RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i), 0};
        info.bmiIndices[i] = WORD(i);
    }
    HPALETTE pal = CreatePalette(&lp);
    SelectPalette(screen, pal, FALSE);
    for (UINT usage : {DIB_RGB_COLORS, DIB_PAL_COLORS}) {
        HBITMAP bm;
        // Up to 8 bits the bitmap needs a colour table of its own to match against, so it is a DIB
        // section; deeper pixels hold their colours directly.
        if (bpp <= 8) {
            void* p;
            bm = CreateDIBSection(screen, &info, usage, &p, 0, 0);
        } else {
            bm = CreateBitmap(w, h, 1, bpp, nullptr);
        }
        ASSERT_EQ(SetDIBits(screen, bm, 0, h, bits.data(), &info, usage), h) << bpp;
        BITMAPINFO out = Info(w, h, bpp);
        // The filler shows up any byte that GetDIBits leaves unwritten, padding included.
        std::vector<uint8_t> back(bits.size(), 0xEE);
        ASSERT_EQ(GetDIBits(screen, bm, 0, h, back.data(), &out, usage), h) << bpp;
        EXPECT_EQ(back, bits) << bpp << " usage " << usage;
        // The table is filled in as well: the green of entry 1 is 255 - 1.
        if (bpp <= 8 && usage == DIB_RGB_COLORS) { EXPECT_EQ(out.bmiColors[1].rgbGreen, 254) << bpp; }
        DeleteObject(bm);
    }
    // The palette has to leave the DC before it can be deleted.
    SelectPalette(screen, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(pal);
    DeleteDC(screen);
}

INSTANTIATE_TEST_SUITE_P(Depths, DibRoundTrip, ::testing::Values(1, 4, 8, 16, 24, 32));

using DibPixels = GdiTest;

TEST_F(DibPixels, BottomUpRowsAndTheColourTable) {
    // 2 x 2 at 8 bits, bottom-up: the first row in memory is the bottom.
    BITMAPINFO info = Info(2, 2, 8);
    info.bmiColors[1] = RGBQUAD{0, 0, 255, 0};  // red
    info.bmiColors[2] = RGBQUAD{255, 0, 0, 0};  // blue
    // Each row is two pixels and two bytes of padding. The first row, red then blue, is the bottom
    // one and lands on y = 1; the second, blue then red, lands on y = 0.
    uint8_t bits[8] = {1, 2, 0, 0, 2, 1, 0, 0};
    HBITMAP bm;
    HDC dc = DeviceDC(2, 2, 32, &bm);
    SelectObject(dc, GetStockObject(DEFAULT_PALETTE));
    ASSERT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(Color(dc, 0, 1), RGB(255, 0, 0));
    EXPECT_EQ(Color(dc, 1, 1), RGB(0, 0, 255));
    EXPECT_EQ(Color(dc, 0, 0), RGB(0, 0, 255));
    // The source origin of a bottom-up DIB is its lower left corner.
    PatBlt(dc, 0, 0, 2, 2, BLACKNESS);
    // One row is taken from source y = 0, which is the bottom row in memory order first, so red
    // arrives at the top left. The row below keeps its black.
    SetDIBitsToDevice(dc, 0, 0, 2, 1, 0, 0, 0, 2, bits, &info, DIB_RGB_COLORS);
    EXPECT_EQ(Color(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(Color(dc, 0, 1), 0u);
}

TEST_F(DibPixels, EightBitsStretchedOntoThirtyTwo) {
    BITMAPINFO info = Info(2, 1, 8);
    for (int i = 0; i < 256; ++i) info.bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    uint8_t bits[4] = {10, 200, 0, 0};
    HDC dc = DeviceDC(4, 2, 32);
    // This mode repeats pixels without blending them: 2 columns on 4 give columns 0 and 1 the
    // value 10, and columns 2 and 3 the value 200.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 2, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(Color(dc, 1, 1), RGB(10, 10, 10));
    EXPECT_EQ(Color(dc, 2, 0), RGB(200, 200, 200));
}

TEST_F(DibPixels, GetDIBitsHeaderOnlyAndSixteenBitDisplay) {
    SetDisplayDepth(16);
    HDC win = GetDC(0);
    HBITMAP bm = CreateCompatibleBitmap(win, 3, 2);
    BITMAPINFO info;
    // A bit count of 0 with no buffer asks for the header alone. The image size follows from 3
    // pixels of 2 bytes, padded from 6 to 8, times 2 rows: 16.
    info.bmiHeader.biBitCount = 0;
    EXPECT_NE(GetDIBits(win, bm, 0, 2, nullptr, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.bmiHeader.biBitCount, 16);
    EXPECT_EQ(info.bmiHeader.biWidth, 3);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 16u);
    EXPECT_EQ(GetDeviceCaps(win, BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(win, RASTERCAPS) & RC_PALETTE, 0);
    ReleaseDC(0, win);
}

TEST_F(DibPixels, CreateDIBitmapOnAMemoryDCIsOneBitAsThePlatformDoes) {
    // A new memory DC holds a one-bit bitmap, and CreateDIBitmap makes its result compatible with
    // the DC it is given, whatever depth the header names. The screen DC below gives 32 bits for
    // the same data.
    HDC mem = CreateCompatibleDC(0);
    BITMAPINFO info = Info(1, 1, 24);
    uint8_t bits[4] = {0xFF, 0xFF, 0xFF, 0};
    HBITMAP bm = CreateDIBitmap(mem, &info.bmiHeader, CBM_INIT, bits, &info, DIB_RGB_COLORS);
    BITMAP b;
    ASSERT_EQ(GetObject(bm, sizeof b, &b), int(sizeof b));
    EXPECT_EQ(b.bmBitsPixel, 1);
    HDC screen = GetDC(0);
    HBITMAP colour = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, bits, &info, DIB_RGB_COLORS);
    ASSERT_EQ(GetObject(colour, sizeof b, &b), int(sizeof b));
    EXPECT_EQ(b.bmBitsPixel, 32);
    EXPECT_EQ(win::testing::SurfaceColor(colour, 0, 0), RGB(255, 255, 255));
    ReleaseDC(0, screen);
    DeleteDC(mem);
}

TEST_F(DibPixels, DibSectionBitsAreTheBitmapsPixels) {
    void* p = nullptr;
    HBITMAP bm;
    HDC dc = SectionDC(2, 2, 24, {}, &bm, &p);
    ASSERT_NE(p, nullptr);
    uint8_t* bytes = static_cast<uint8_t*>(p);
    bytes[0] = 30;  // blue of the top-left pixel (top-down section)
    bytes[1] = 20;
    bytes[2] = 10;
    EXPECT_EQ(Color(dc, 0, 0), RGB(10, 20, 30));
    SetPixel(dc, 1, 1, RGB(1, 2, 3));
    // A row of two 24-bit pixels is 6 bytes padded to 8, so pixel (1, 1) starts at 8 + 3. Blue
    // comes first, here 3.
    EXPECT_EQ(bytes[8 + 3], 3);
    DIBSECTION ds;
    ASSERT_EQ(GetObject(bm, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBits, p);
    // The negative height shows that the section stays top-down.
    EXPECT_EQ(ds.dsBmih.biHeight, -2);
}

TEST_F(DibPixels, PaletteIndexTableOnAnEightBitDisplayUsesTheMappedEntries) {
    SetDisplayDepth(8);
    HDC screen = GetDC(0);
    LOGPALETTE lp;
    lp.palNumEntries = 2;
    // The same colour twice, reserved: two system entries.
    lp.palPalEntry[0] = PALETTEENTRY{50, 60, 70, PC_RESERVED};
    lp.palPalEntry[1] = PALETTEENTRY{50, 60, 70, PC_RESERVED};
    HPALETTE pal = CreatePalette(&lp);
    SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
    BITMAPINFO info = Info(2, 1, 8);
    info.bmiHeader.biClrUsed = 2;
    // With DIB_PAL_COLORS the table holds positions in the DC's palette, not colours. Pixel value
    // 1 leads to table entry 1, then to palette entry 1, then to system entry 11, as the free
    // entries start at 10.
    info.bmiIndices[0] = 0;
    info.bmiIndices[1] = 1;
    uint8_t bits[4] = {0, 1, 0, 0};
    SetDIBitsToDevice(screen, 0, 0, 2, 1, 0, 0, 0, 1, bits, &info, DIB_PAL_COLORS);
    EXPECT_EQ(Raw(screen, 0, 0), 10u);
    EXPECT_EQ(Raw(screen, 1, 0), 11u);
    ReleaseDC(0, screen);
}
