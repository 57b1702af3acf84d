// Picture operations through the drawing layer, pixel-exact on the headless
// display at 8, 16 and 32 bits: DIBs to bitmaps and back, stretching,
// cutting out, device pixels, palette mapping, exact 8-bit reduction, masks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/card_picture.h"
#include "display/compression.h"
#include "display/dib_card.h"
#include "display/dib_gdi.h"
#include "display/packbits.h"
#include "display/palette.h"
#include "document/card_list.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "picture_fixture.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Colours every display shows exactly: the 5-bit channels of 16-bit
// displays keep 0 and 255, and all are static colours of 8-bit displays.
const win::COLORREF kColours[] = {win::RGB(0, 0, 0),   win::RGB(255, 255, 255), win::RGB(255, 0, 0),
                                  win::RGB(0, 255, 0), win::RGB(0, 0, 255),     win::RGB(255, 255, 0)};
// Must equal the number of entries in kColours: Pattern and the random outlines take their index
// modulo this count, so a larger value would read past the array.
constexpr int kColourCount = 6;

// The test parameter is the display depth in bits. The helpers build a picture in a form that does
// not depend on it (24-bit DIBs, one-bit masks) and turn it into a bitmap at the display's depth,
// so one expected result serves the three depths.
class DrawingTest : public PictureTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        win::SetDisplayDepth(GetParam());
    }

    // A 24-bit DIB whose pixel (x, y) (y from the bottom row) is colour(x, y).
    template <class F>
    static DIBHandle MakeColourDIB(int32_t width, int32_t height, F colour) {
        win::RECT r{0, 0, width, height};
        DIBHandle h = NewDIB(&r, 24);
        HandleLock l(h);
        uint8_t* bits = DIBBits(l.get());
        // Rows are padded to four bytes, so pixels are addressed through the row size and not by
        // width alone: 7 pixels take 21 bytes in a row of 24. The fill bytes are not written here.
        size_t row = size_t(DIBRowBytes(24, width));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                win::COLORREF c = colour(x, y);
                uint8_t* p = bits + size_t(y) * row + 3 * size_t(x);
                // A DIB stores blue first, while a COLORREF has red in its low byte, so the
                // channels are taken out one by one and not copied as a whole.
                p[0] = win::GetBValue(c);
                p[1] = win::GetGValue(c);
                p[2] = win::GetRValue(c);
            }
        return h;
    }
    // Neighbours differ both across and down, which makes a shifted, flipped or skewed copy show:
    // (0, 0) is entry 0, (1, 0) entry 1 and (0, 1) entry 2. Both coordinates must be non-negative.
    static win::COLORREF Pattern(int32_t x, int32_t y) { return kColours[(x + 2 * y) % kColourCount]; }

    // A display-compatible bitmap of a DIB.
    static win::HBITMAP BitmapOf(DIBHandle dib) {
        HandleLock l(dib);
        win::BITMAPINFO info;
        EXPECT_NE(win::ReadBitmapInfo(l.get(), GetHandlSize(dib), win::DIB_RGB_COLORS, &info), 0u);
        win::HDC screen = win::GetDC(0);
        // A bitmap compatible with the screen takes the display's depth, so SetDIBits does the
        // conversion from the DIB's own. The height is positive, which means bottom-up rows: DIB
        // row 0 becomes the bitmap's lowest row. The caller deletes the bitmap.
        win::HBITMAP bm = win::CreateCompatibleBitmap(screen, DIBWidth(l.get()), DIBHeight(l.get()));
        win::SetDIBits(screen, bm, 0, win::UINT(DIBHeight(l.get())), DIBBits(l.get()), &info, win::DIB_RGB_COLORS);
        win::ReleaseDC(0, screen);
        return bm;
    }
    static int Depth(win::HBITMAP bm) {
        win::BITMAP info;
        win::GetObject(bm, sizeof info, &info);
        return info.bmPlanes * info.bmBitsPixel;
    }
    // A one-bit bitmap from top-down rows of '#' (set) and '.'.
    static win::HBITMAP MonoBitmap(const std::vector<std::string>& rows) {
        // The width comes from the first row, so there must be at least one row and the rest must
        // be as long.
        int32_t w = int32_t(rows[0].size()), h = int32_t(rows.size());
        // CreateBitmap takes rows padded to 16 bits, unlike a DIB's 32: 4 pixels need 2 bytes and
        // 17 need 4. The leftmost pixel is the top bit of its byte.
        size_t row = size_t((w + 15) / 16) * 2;
        Bytes bits(row * size_t(h), 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (rows[y][x] == '#') bits[size_t(y) * row + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        return win::CreateBitmap(w, h, 1, 1, bits.data());
    }
    // The rows of a bitmap as '#' for non-black pixels and '.'.
    static std::vector<std::string> Picture(win::HBITMAP bm) {
        // Reads through SurfaceColor, so the same text form serves one-bit and colour bitmaps. Row
        // 0 is the top row, as in MonoBitmap, and what MonoBitmap was given can be compared
        // directly with what is read here.
        win::BITMAP info;
        win::GetObject(bm, sizeof info, &info);
        std::vector<std::string> rows;
        for (int32_t y = 0; y < info.bmHeight; ++y) {
            std::string s;
            for (int32_t x = 0; x < info.bmWidth; ++x)
                s += win::testing::SurfaceColor(bm, x, y) != win::RGB(0, 0, 0) ? '#' : '.';
            rows.push_back(s);
        }
        return rows;
    }
    // The block form of a mask, with rows MaskRowBytes wide instead of the 16-bit rows of
    // MonoBitmap. An empty list is allowed and gives a block of width 0 and height 0. x and y are
    // the position stored with the mask.
    static Handle MaskBlock(const std::vector<std::string>& rows, uint16_t x, uint16_t y) {
        int32_t w = int32_t(rows.empty() ? 0 : rows[0].size()), h = int32_t(rows.size());
        Bytes bits(size_t(MaskRowBytes(w)) * size_t(h), 0);
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
                if (rows[r][c] == '#') bits[size_t(r) * MaskRowBytes(w) + size_t(c / 8)] |= uint8_t(0x80 >> (c % 8));
        return BuildMaskBlock(bits.data(), w, h, x, y);
    }
};

INSTANTIATE_TEST_SUITE_P(Depths, DrawingTest, ::testing::Values(8, 16, 32),
                         [](const ::testing::TestParamInfo<int>& i) { return "Display" + std::to_string(i.param); });

TEST_P(DrawingTest, BitmapRoundTripKeepsEveryPixel) {
    // An odd width gives every row its fill bytes.
    DIBHandle source = MakeColourDIB(7, 5, Pattern);
    win::HBITMAP bm = BitmapOf(source);
    ASSERT_NE(bm, 0u);
    // SurfaceColor counts rows from the top and Pattern from the bottom, so DIB row y is surface
    // row 4 - y.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(win::testing::SurfaceColor(bm, x, 4 - y), Pattern(x, y));

    DIBHandle same = BitmapToDIBHandle(bm, 24, 0);
    ASSERT_NE(same, 0u);
    // The whole handles are compared, header and fill bytes included, not just the pixels: each
    // row is 21 bytes of colour and 3 of fill.
    EXPECT_EQ(HandleBytes(same), HandleBytes(source));

    // Depth 0 asks for the bitmap's own depth, which is the display's because BitmapOf made it
    // compatible with the screen.
    DIBHandle own = BitmapToDIBHandle(bm, 0, 0);
    ASSERT_NE(own, 0u);
    HandleLock l(own);
    EXPECT_EQ(DIBBitCount(l.get()), GetParam());
    // No colour table above 8 bits.
    EXPECT_EQ(DIBBits(l.get()) - l.get(), GetParam() <= 8 ? 40 + 1024 : 40);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(ColourAt(own, x, y), Pattern(x, y)) << x << "," << y;
    win::DeleteObject(bm);
}

TEST_P(DrawingTest, EightBitRoundTripThroughTheMainPalette) {
    // Colours outside the static ones: an 8-bit display shows them only
    // through a realised palette; a 16-bit display rounds them.
    if (GetParam() == 16) GTEST_SKIP() << "16-bit displays round these colours";
    const std::vector<win::COLORREF> colours = {win::RGB(10, 200, 30), win::RGB(90, 40, 160), win::RGB(250, 130, 60)};
    win::LOGPALETTE log;
    log.palNumEntries = 3;
    for (int i = 0; i < 3; ++i)
        log.palPalEntry[i] = {win::GetRValue(colours[i]), win::GetGValue(colours[i]), win::GetBValue(colours[i]), 0};
    // DIBToDeviceDIB takes no palette argument; the colours reach an 8-bit display through this
    // global, so it has to be set before the call.
    MainPalette = win::CreatePalette(&log);
    // MakeDIB's function is given the index of a byte, not of a pixel, and fill bytes are counted
    // too. A row of 5 pixels is 8 bytes long, so pixel (1, 1) is byte 9 and has entry 0; the check
    // below uses the same y * 8 + x.
    DIBHandle source = MakeDIB(5, 2, 8, [](uint32_t i) { return i % 3; });
    {
        HandleLock l(source);
        // A table entry is blue, green, red, 0 in memory, which is red << 16 | green << 8 | blue
        // as a little-endian number: RGB(10, 200, 30) is written as 0x000AC81E.
        for (int i = 0; i < 3; ++i)
            PutLE32(l.get() + 40 + 4 * i,
                    win::GetRValue(colours[i]) << 16 | win::GetGValue(colours[i]) << 8 | win::GetBValue(colours[i]));
    }
    DIBHandle device = DIBToDeviceDIB(source);
    ASSERT_NE(device, 0u);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(ColourAt(device, x, y), colours[(size_t(y) * 8 + size_t(x)) % 3]);
}

TEST_P(DrawingTest, DeviceDIBIsAtTheDisplayDepth) {
    DIBHandle source = MakeColourDIB(9, 4, Pattern);
    DIBHandle device = DIBToDeviceDIB(source);
    ASSERT_NE(device, 0u);
    {
        HandleLock l(device);
        EXPECT_EQ(DIBBitCount(l.get()), GetParam());
        EXPECT_EQ(DIBWidth(l.get()), 9);
        EXPECT_EQ(DIBHeight(l.get()), 4);
    }
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(ColourAt(device, x, y), Pattern(x, y));

    // A handle that does not hold a whole DIB is refused.
    Bytes whole = HandleBytes(source);
    // Sixty bytes hold the 40-byte header and 20 bytes of pixels, where the header's 9 x 4 picture
    // at 24 bits needs 4 rows of 28, or 112. The size has to be checked against the header's
    // claim, not just against the header's length.
    Handle cut = Make(Bytes(whole.begin(), whole.begin() + 60));
    EXPECT_EQ(DIBToDeviceDIB(cut), 0u);
}

TEST_P(DrawingTest, GlobalPackedDIBHasNoSpareBytes) {
    DIBHandle source = MakeColourDIB(5, 3, Pattern);
    win::HBITMAP bm = BitmapOf(source);
    win::HGLOBAL packed = BitmapToDIB(bm);
    ASSERT_NE(packed, 0u);
    int bpp = GetParam();
    // Header, a 256-entry table at 8 bits, then the padded rows. For 5 x 3 that is 1088 bytes at 8
    // bits, 76 at 16 and 100 at 32.
    size_t expected = 40 + (bpp <= 8 ? 1024 : 0) + size_t(DIBRowBytes(bpp, 5)) * 3;
    EXPECT_EQ(win::GlobalSize(packed), expected);
    DIBHandle back = GlobalDIBToHandle(packed);
    ASSERT_NE(back, 0u);
    // The handle form is four bytes longer than the packed form, so the two sizes cannot be used
    // for one another.
    EXPECT_EQ(GetHandlSize(back), expected + 4);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(ColourAt(back, x, y), Pattern(x, y));
    // GlobalDIBToHandle leaves the global block with the caller, who still has to free it.
    win::GlobalFree(packed);
    win::DeleteObject(bm);
    EXPECT_EQ(BitmapToDIB(0), 0u);
    EXPECT_EQ(BitmapToDIBHandle(0, 0, 0), 0u);
}

TEST_P(DrawingTest, MakersGiveNothingWhenMemoryIsShort) {
    DIBHandle source = MakeColourDIB(40, 30, Pattern);
    win::HBITMAP bm = BitmapOf(source);
    win::HBITMAP mask = MonoBitmap({"#.#.", ".#.#"});
    // The sources are made before the limit is set, since they need memory themselves. The 64
    // bytes left cannot hold a 40 x 30 picture, whose pixels take 1200 bytes even at 8 bits.
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse() + 64);
    EXPECT_EQ(BitmapToDIBHandle(bm, 0, 0), 0u);
    EXPECT_EQ(BitmapToDIB(bm), 0u);
    EXPECT_EQ(DIBToDeviceDIB(source), 0u);
    {
        HandleLock l(source);
        EXPECT_EQ(StretchDIBHandle(l.get(), 80, 60), 0u);
    }
    // The outputs start non-zero, so the zeros checked below prove that PackMask clears them on
    // failure and does not merely leave them alone.
    uint32_t size = 1;
    win::HGLOBAL packed = 1;
    EXPECT_EQ(PackMask(mask, 0, 0, &size, &packed), -1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(packed, 0u);
    win::testing::SetGlobalMemoryLimit(0);
    win::DeleteObject(mask);
    win::DeleteObject(bm);
}

TEST_P(DrawingTest, StretchRepeatsPixels) {
    // Four colours in a 2 x 2 picture, stretched 2 x 3 times.
    DIBHandle source = MakeColourDIB(2, 2, [](int32_t x, int32_t y) { return kColours[2 + x + 2 * y]; });
    DIBHandle big;
    {
        HandleLock l(source);
        big = StretchDIBHandle(l.get(), 4, 6);
    }
    ASSERT_NE(big, 0u);
    {
        HandleLock l(big);
        EXPECT_EQ(DIBWidth(l.get()), 4);
        EXPECT_EQ(DIBHeight(l.get()), 6);
        EXPECT_EQ(DIBBitCount(l.get()), GetParam());
    }
    // Each source pixel becomes a block 2 wide and 3 high: pixel (3, 4) comes from source pixel
    // (1, 1), entry 2 + 1 + 2 = 5. Exact equality also rules out blended colours at the block
    // edges.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(ColourAt(big, x, y), kColours[2 + x / 2 + 2 * (y / 3)]) << x << "," << y;
    HandleLock l(source);
    // A stretch to no width gives no handle, not an empty picture.
    EXPECT_EQ(StretchDIBHandle(l.get(), 0, 6), 0u);
}

TEST_P(DrawingTest, CutOutCopiesTheRectangle) {
    DIBHandle source = MakeColourDIB(10, 8, Pattern);
    win::HBITMAP bm = BitmapOf(source);
    // Right and bottom are exclusive, so this is 5 x 5 pixels and ends exactly at the bitmap's
    // bottom edge, row 7.
    win::RECT r{2, 3, 7, 8};
    win::HBITMAP piece = CutOutBitmap(bm, &r);
    ASSERT_NE(piece, 0u);
    EXPECT_EQ(Depth(piece), GetParam());
    // Both surfaces count rows from the top, so the piece differs from its source just by the
    // rectangle's left and top, with no flip.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(win::testing::SurfaceColor(piece, x, y), win::testing::SurfaceColor(bm, x + 2, y + 3));
    win::DeleteObject(piece);

    // A one-bit source gives a one-bit piece.
    win::HBITMAP mono = MonoBitmap({"#..#", ".##.", "#..#"});
    // Columns 1 and 2 of rows 0 and 1: ".." out of "#..#" and "##" out of ".##.".
    win::RECT inner{1, 0, 3, 2};
    piece = CutOutBitmap(mono, &inner);
    ASSERT_NE(piece, 0u);
    EXPECT_EQ(Depth(piece), 1);
    EXPECT_EQ(Picture(piece), (std::vector<std::string>{"..", "##"}));
    win::DeleteObject(piece);
    win::DeleteObject(mono);

    // A rectangle no bitmap can have is reported by name.
    win::RECT backwards{5, 5, 2, 2};
    EXPECT_EQ(CutOutBitmap(bm, &backwards), 0u);
    // Exactly one message: the two successful cuts above must not have reported anything.
    ASSERT_EQ(win::headless::MessageBoxLog().size(), 1u);
    EXPECT_EQ(win::headless::MessageBoxLog()[0].text, "CutOutBtmap: failed to create bitmap");
    win::DeleteObject(bm);
}

TEST_P(DrawingTest, DevicePixelOfAColour) {
    // Both outputs start with their bits set, so one that ColorToDevicePixel leaves alone can be
    // told from one it wrote. At 32 bits the 16-bit output is checked to be untouched.
    uint16_t pixel16 = 0xFFFF;
    uint32_t pixel32 = 0xFFFFFFFF;
    ColorToDevicePixel(GetParam(), 255, 0, 0, &pixel16, &pixel32);
    switch (GetParam()) {
    case 8: {
        // Four pixels, each the index of red in the palette read through
        // (without a main palette, the default one).
        uint32_t index =
            win::GetNearestPaletteIndex(win::HPALETTE(win::GetStockObject(win::DEFAULT_PALETTE)), win::RGB(255, 0, 0));
        // The multiplication repeats the index in the four bytes: an index of 0x0F would give
        // 0x0F0F0F0F.
        EXPECT_EQ(pixel32, index * 0x01010101u);
        break;
    }
    // Five bits per channel with red on top: 31 << 10 is 0x7C00.
    case 16: EXPECT_EQ(pixel16, 0x7C00); break;
    case 32:
        // The expected value is built from the bytes as they lie in memory, blue, green, red, 0,
        // and read in native order, so the check does not depend on the processor's byte order.
        EXPECT_EQ(pixel32, GetNative32(Bytes{0, 0, 255, 0}.data()));
        EXPECT_EQ(pixel16, 0xFFFF);
        break;
    }
}

// The first entries of a table of entries colours, the rest black.
void FillTable(uint8_t* table, size_t entries, const std::vector<win::COLORREF>& colours) {
    // Clearing first makes the entries past the given colours black and leaves the fourth byte of
    // each entry 0. There must be no more colours than entries, as the loop below does not check.
    std::memset(table, 0, 4 * entries);
    for (size_t i = 0; i < colours.size(); ++i) {
        table[4 * i] = win::GetBValue(colours[i]);
        table[4 * i + 1] = win::GetGValue(colours[i]);
        table[4 * i + 2] = win::GetRValue(colours[i]);
    }
}

// Entry i of the palette is colour i, so tests can predict indices from the order of their list.
// The list must fit LOGPALETTE's entry array, and the caller deletes the palette unless it is
// handed to a global.
win::HPALETTE MakePalette(const std::vector<win::COLORREF>& colours) {
    win::LOGPALETTE log;
    log.palNumEntries = win::WORD(colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
        log.palPalEntry[i] = {win::GetRValue(colours[i]), win::GetGValue(colours[i]), win::GetBValue(colours[i]), 0};
    return win::CreatePalette(&log);
}

TEST_P(DrawingTest, MapToPaletteReplacesIndicesOncePerColour) {
    const std::vector<win::COLORREF> dibColours = {win::RGB(250, 0, 0), win::RGB(0, 0, 250), win::RGB(10, 10, 10)};
    win::HPALETTE palette = MakePalette({win::RGB(0, 0, 0), win::RGB(0, 0, 255), win::RGB(255, 0, 0)});
    for (int bpp : {8, 4}) {
        // At 8 bits the bytes run through indices 0, 1, 2. At 4 bits even bytes hold pixels 0 and
        // 1, odd bytes 2 and 1, so both nibble positions are covered and a nibble mapped twice
        // would show: 0 becomes 2, and 2 would go back to 0.
        DIBHandle d = MakeDIB(6, 2, bpp, [bpp](uint32_t i) { return bpp == 8 ? i % 3 : i % 2 ? 0x21 : 0x01; });
        {
            HandleLock l(d);
            FillTable(l.get() + 40, size_t(1) << bpp, dibColours);
            MapDIBToPalette(l.get(), palette);
        }
        Bytes p = Pixels(d);
        if (bpp == 8) {
            EXPECT_EQ(p[0], 2);  // red
            EXPECT_EQ(p[1], 1);  // blue
            EXPECT_EQ(p[2], 0);  // near black
        } else {
            // Both nibbles: red (0) -> 2, blue (1) -> 1, near black (2) -> 0.
            EXPECT_EQ(p[0], 0x21);
            EXPECT_EQ(p[1], 0x01);
        }
        HandleLock l(d);
        const uint8_t* table = l.get() + 40;
        // The table must follow the indices. Entry 2 was near black with red 10 and is now the
        // palette's red; entry 1 had blue 250 and now has the palette's 255.
        EXPECT_EQ(table[4 * 2 + 2], 255);  // the palette's colours
        EXPECT_EQ(table[4 * 1 + 0], 255);
    }
    win::DeleteObject(palette);
}

TEST_P(DrawingTest, ExactReductionToEightBits) {
    // Table entries 0-3 hold red, green, blue, white; the rest black.
    uint8_t table[1024];
    FillTable(table, 256, {win::RGB(255, 0, 0), win::RGB(0, 255, 0), win::RGB(0, 0, 255), win::RGB(255, 255, 255)});
    // Row 0: red, an unknown colour (previous index kept), blue, white,
    // black (entry 4: the first of the equal black entries).
    const win::COLORREF row[] = {win::RGB(255, 0, 0), win::RGB(17, 34, 51), win::RGB(0, 0, 255),
                                 win::RGB(255, 255, 255), win::RGB(0, 0, 0)};
    DIBHandle source = MakeColourDIB(5, 2, [&](int32_t x, int32_t y) { return y == 0 ? row[x] : win::RGB(0, 255, 0); });
    // The reduction is given the picture as the display holds it, so its input is 16 or 32 bits
    // deep. On an 8-bit display the device DIB is already 8 bits deep, which is the refused case
    // tested next.
    DIBHandle device = DIBToDeviceDIB(source);
    ASSERT_NE(device, 0u);
    if (GetParam() == 8) {
        // Only 16-, 24- and 32-bit pictures are reduced.
        EXPECT_EQ(ConvertTo8BitWith(table, device), 0u);
        return;
    }
    DIBHandle reduced = ConvertTo8BitWith(table, device);
    ASSERT_NE(reduced, 0u);
    Bytes p = Pixels(reduced);
    // Five pixels take a row of eight bytes, so the second row starts at p[8].
    size_t stride = size_t(DIBRowBytes(8, 5));
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);  // no card colour: the previous pixel's index
    EXPECT_EQ(p[2], 2);
    EXPECT_EQ(p[3], 3);
    EXPECT_EQ(p[4], 4);
    for (size_t x = 0; x < 5; ++x) EXPECT_EQ(p[stride + x], 1);
    HandleLock l(reduced);
    // The table is copied in as it was given, equal black entries included; the reduction neither
    // sorts nor shortens it.
    EXPECT_EQ(std::memcmp(l.get() + 40, table, 1024), 0);
}

TEST_P(DrawingTest, ExactReductionStartsWithTheSmallestKey) {
    uint8_t table[1024];
    // Every entry white but entry 7, grey: the smallest key is that grey.
    for (int i = 0; i < 256; ++i) PutLE32(table + 4 * i, 0x00FFFFFF);
    PutLE32(table + 4 * 7, 0x00101010);
    // Neither pixel's colour is in the table, and the first has no pixel before it whose index
    // could be kept. That start value is what the test pins down: entry 7, which the second pixel
    // then inherits.
    DIBHandle source = MakeColourDIB(2, 1, [](int32_t, int32_t) { return win::RGB(1, 2, 3); });
    DIBHandle device = DIBToDeviceDIB(source);
    if (GetParam() == 8) return;
    DIBHandle reduced = ConvertTo8BitWith(table, device);
    ASSERT_NE(reduced, 0u);
    Bytes p = Pixels(reduced);
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[1], 7);
}

TEST_P(DrawingTest, RemapNeededOnlyForUsedColoursOffThePalette) {
    win::HPALETTE palette = MakePalette({win::RGB(0, 0, 0), win::RGB(255, 0, 0), win::RGB(0, 0, 255)});
    DIBHandle d = MakeDIB(4, 2, 8, [](uint32_t i) { return i % 2; });  // indices 0 and 1 only
    HandleLock l(d);
    FillTable(l.get() + 40, 256, {win::RGB(255, 0, 0), win::RGB(0, 0, 255), win::RGB(1, 2, 3)});
    // The palette holds the same colours in another order: red is entry 0 of the table but entry 1
    // of the palette. That alone asks for no remap; what counts is whether a used colour is there.
    EXPECT_EQ(DIBNeedsRemapWith(palette, l.get()), 0);  // index 2 is not used
    PutLE32(l.get() + 40 + 4, 0x00000080);              // index 1 becomes dark red
    // The odd pixels use index 1, so one changed entry that the palette lacks is enough.
    EXPECT_EQ(DIBNeedsRemapWith(palette, l.get()), 1);
    win::DeleteObject(palette);
}

TEST_P(DrawingTest, EightBitCardColoursAreTheNearest) {
    uint8_t table[1024];
    FillTable(table, 256, {win::RGB(0, 0, 0), win::RGB(255, 0, 0), win::RGB(0, 0, 255), win::RGB(255, 255, 255)});
    for (int i = 4; i < 256; ++i) PutLE32(table + 4 * i, 0);
    // The palette repeats the first four table entries in the same order, so an index found in
    // either means the same colour.
    win::HPALETTE palette =
        MakePalette({win::RGB(0, 0, 0), win::RGB(255, 0, 0), win::RGB(0, 0, 255), win::RGB(255, 255, 255)});
    DIBHandle source = MakeColourDIB(4, 1, [](int32_t x, int32_t) {
        const win::COLORREF c[] = {win::RGB(255, 255, 255), win::RGB(255, 0, 0), win::RGB(0, 0, 255),
                                   win::RGB(0, 0, 0)};
        return c[x];
    });
    DIBHandle reduced = DIBTo8BitColorsWith(table, palette, source);
    ASSERT_NE(reduced, 0u);
    Bytes p = Pixels(reduced);
    // Black matches entry 0 and also the black entries from 4 on; the first of them is expected.
    // The row is exactly four bytes, so there is no fill to skip.
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), (Bytes{3, 1, 2, 0}));
    win::DeleteObject(palette);
}

TEST_P(DrawingTest, FlipAndRemapUsesThePlayersSecondMap) {
    uint8_t saved[256];
    // The map is a global shared with other tests. It is saved here and put back before the
    // expectations run, so a failing check cannot leave the changed map behind.
    std::memcpy(saved, gIdentityColorMap2, 256);
    for (int i = 0; i < 256; ++i) gIdentityColorMap2[i] = uint8_t(i + 10);
    // Rows are four bytes long, so i / 4 fills each row with its own number. After the flip row 2
    // comes first and maps to 12, and row 0 comes last as 10. With three rows the middle one has
    // no partner to swap with.
    DIBHandle d = MakeDIB(4, 3, 8, [](uint32_t i) { return uint8_t(i / 4); });
    {
        HandleLock l(d);
        FlipDIBAndRemap(l.get());
    }
    std::memcpy(gIdentityColorMap2, saved, 256);
    Bytes p = Pixels(d);
    EXPECT_EQ(p[0], 12);
    EXPECT_EQ(p[4], 11);  // the middle row, mapped once
    EXPECT_EQ(p[8], 10);
}

// ---- Masks ---------------------------------------------------------------

TEST_P(DrawingTest, MaskBlocksUnpackAndPackAgain) {
    // Width 33: two 32-bit words per block row, three 16-bit words per
    // device row.
    std::vector<std::string> rows = {std::string(33, '.'), "#" + std::string(31, '.') + "#", std::string(33, '#')};
    // Column 32 is set in the second row and lies in the second 32-bit word of the block, so a row
    // cut after its first word would lose it.
    Handle block = MaskBlock(rows, 5, 9);
    ASSERT_NE(block, 0u);
    Bytes bytes = HandleBytes(block);
    win::HBITMAP mask = 0;
    uint16_t x = 0, y = 0;
    ASSERT_EQ(UnpackMask(bytes.data(), bytes.size(), &mask, &x, &y), 0);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 9);
    EXPECT_EQ(Depth(mask), 1);
    EXPECT_EQ(Picture(mask), rows);

    uint32_t size = 0;
    win::HGLOBAL packed = 0;
    ASSERT_EQ(PackMask(mask, 5, 9, &size, &packed), 0);
    // The sizes must agree before the bytes are compared, since the comparison below reads size
    // bytes from the packed block.
    ASSERT_EQ(size, bytes.size());
    auto* p = static_cast<const uint8_t*>(win::GlobalLock(packed));
    EXPECT_EQ(Bytes(p, p + size), bytes);
    win::GlobalUnlock(packed);
    win::GlobalFree(packed);
    win::DeleteObject(mask);
}

TEST_P(DrawingTest, MaskBlocksAreSizedBeforeUse) {
    Handle block = MaskBlock({"##", "##"}, 0, 0);
    Bytes bytes = HandleBytes(block);
    // Starts non-zero so that the check for 0 below shows a refused block clearing the output.
    win::HBITMAP mask = 1;
    uint16_t x, y;
    // Rows cut short, a header cut short, negative sizes: refused.
    EXPECT_EQ(UnpackMask(bytes.data(), 24 + 4, &mask, &x, &y), -1);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(UnpackMask(bytes.data(), 20, &mask, &x, &y), -1);
    Bytes negative = bytes;
    // Stored as 0xFFFE, which would be 65534 if the field were read without its sign.
    PutNative16(negative.data(), uint16_t(-2));
    EXPECT_EQ(UnpackMask(negative.data(), negative.size(), &mask, &x, &y), -1);
    EXPECT_EQ(UnpackMask(nullptr, 0, &mask, &x, &y), -1);
    // The block's closing byte is not needed.
    EXPECT_EQ(UnpackMask(bytes.data(), 24 + 8, &mask, &x, &y), 0);
    win::DeleteObject(mask);

    // Height 0: the empty bitmap.
    Handle empty = MaskBlock({}, 0, 0);
    Bytes e = HandleBytes(empty);
    ASSERT_EQ(UnpackMask(e.data(), e.size(), &mask, &x, &y), 0);
    // An empty mask is still a real bitmap handle, distinct from the 0 of a failure, and has to be
    // deleted like the others.
    EXPECT_NE(mask, 0u);
    win::DeleteObject(mask);

    uint32_t size = 7;
    win::HGLOBAL packed = 7;
    EXPECT_EQ(PackMask(0, 0, 0, &size, &packed), -1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(packed, 0u);
}

TEST_P(DrawingTest, PointsInMasks) {
    // Three wide and four high, so swapped limits show: (0, 3) is inside while (3, 0) is not. Rows
    // 1 and 2 differ, so a mask read upside down would fail at (1, 1) and (2, 2).
    win::HBITMAP mask = MonoBitmap({"#..", ".#.", "..#", "#.."});
    struct Case {
        int32_t x, y;
        int inside;
    } cases[] = {{0, 0, 1}, {1, 0, 0}, {1, 1, 1}, {2, 2, 1},  {0, 3, 1},
                 {2, 3, 0}, {3, 0, 0}, {0, 4, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (const Case& c : cases) EXPECT_EQ(PtInMask(0, mask, c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(PtInMask(0, 0, 0, 0), 0);
    win::DeleteObject(mask);
}

TEST_P(DrawingTest, OutlineMarksBandsAlongEdges) {
    const std::vector<std::string> shape = {"........", "..####..", "..####..", "..####..", "..####..", "........"};
    struct Case {
        int width;
        std::vector<std::string> outline;
    } cases[] = {
        {1, {"........", "..####..", "..#..#..", "..#..#..", "..####..", "........"}},
        {2, {"........", "..####..", "..####..", "..####..", "..####..", "........"}},
        {0, {"........", "........", "........", "........", "........", "........"}},
    };
    // From a one-bit mask and from a colour picture of the same shape.
    win::HBITMAP mono = MonoBitmap(shape);
    DIBHandle colour = MakeColourDIB(
        8, 6, [&](int32_t x, int32_t y) { return shape[5 - y][x] == '#' ? win::RGB(0, 0, 255) : win::RGB(0, 0, 0); });
    win::HBITMAP picture = BitmapOf(colour);
    for (win::HBITMAP source : {mono, picture})
        for (const Case& c : cases) {
            // The outline is the union of bands along rows and along columns. At width 1 row 2
            // keeps columns 2 and 5 of its run 2-5, and the columns add the top and bottom edges.
            // At width 2 the bands meet and the square stays full; at width 0 nothing is marked.
            win::HBITMAP outline = CreateOutlineMask(source, c.width);
            ASSERT_NE(outline, 0u);
            EXPECT_EQ(Depth(outline), 1);
            EXPECT_EQ(Picture(outline), c.outline) << "width " << c.width;
            win::DeleteObject(outline);
        }
    // A single pixel and a one-pixel line keep their pixels.
    win::HBITMAP dot = MonoBitmap({"....", ".#..", "....", ".###"});
    win::HBITMAP outline = CreateOutlineMask(dot, 1);
    // The middle of the bottom line is not an end of its row's run, but in its column it is a run
    // of one pixel, which is kept whole.
    EXPECT_EQ(Picture(outline), (std::vector<std::string>{"....", ".#..", "....", ".###"}));
    win::DeleteObject(outline);
    win::DeleteObject(dot);
    win::DeleteObject(mono);
    win::DeleteObject(picture);
    EXPECT_EQ(CreateOutlineMask(0, 1), 0u);
}

// While a card is being shown its palette is not yet the main one, and its
// masks' outlines are read in it: a main palette whose first entry is white
// (as the default palette's is) would read a mask inverted.
TEST_P(DrawingTest, OutlineReadsTheMaskInTheShownCardsPalette) {
    // A 256-entry palette whose first and last entries are the given greys. The two palettes
    // differ just in these ends, black and white swapped, so the outcome depends on which of them
    // the mask is read in.
    auto palette = [](uint8_t first, uint8_t last) {
        win::LOGPALETTE log;
        log.palNumEntries = 256;
        for (int i = 0; i < 256; ++i) log.palPalEntry[i] = {uint8_t(i), 128, uint8_t(255 - i), 0};
        log.palPalEntry[0] = {first, first, first, 0};
        log.palPalEntry[255] = {last, last, last, 0};
        return win::CreatePalette(&log);
    };
    MainPalette = palette(255, 0);
    CardPalette = palette(0, 255);
    win::HBITMAP mono = MonoBitmap({"......", ".####.", ".####.", ".####.", "......"});
    win::HBITMAP outline = CreateOutlineMask(mono, 1);
    EXPECT_EQ(Picture(outline), (std::vector<std::string>{"......", ".####.", ".#..#.", ".####.", "......"}));
    win::DeleteObject(outline);
    win::DeleteObject(mono);
    // The globals are cleared as well as deleted, so later code does not find a handle to a
    // palette that is gone.
    for (win::HPALETTE* p : {&MainPalette, &CardPalette}) {
        win::DeleteObject(*p);
        *p = 0;
    }
}

// Random shapes, one-bit and in colours, at every display depth: the
// outline is the run rule applied to the shape's rows and columns.
TEST_P(DrawingTest, OutlinesFollowTheRunRule) {
    std::mt19937 rng(29);
    std::vector<int> depths{GetParam()};
    if (GetParam() == 32) depths.push_back(24);
    for (int depth : depths) {
        // Set before the source is made: a colour source takes its depth from the display at that
        // moment. This is how the 32-bit run also covers 24-bit bitmaps.
        win::SetDisplayDepth(depth);
        for (int round = 0; round < 40; ++round) {
            // Widths up to 37 cross the 8-, 16- and 32-pixel boundaries of packed one-bit rows,
            // and a width or height of 1 gives runs that touch both edges.
            int32_t w = 1 + int32_t(rng() % 37), h = 1 + int32_t(rng() % 23);
            int width = int(rng() % 5);
            // A pixel is set with a chance of density in 5, from 20% to 80%, which gives mostly
            // single pixels at one end and long runs at the other.
            uint32_t density = 1 + rng() % 4;
            std::vector<std::string> shape(size_t(h), std::string(size_t(w), '.'));
            for (std::string& row : shape)
                for (char& c : row) c = rng() % 5 < density ? '#' : '.';
            bool mono = rng() % 2;
            win::HBITMAP source = 0;
            DIBHandle colour = 0;
            if (mono) {
                source = MonoBitmap(shape);
            } else {
                colour = MakeColourDIB(w, h, [&](int32_t x, int32_t y) {
                    // The index 1 + (x + y) % 5 stays clear of entry 0, black, which stands for an
                    // unset pixel. Set pixels thus vary in colour within one run, and a run must
                    // not be broken where the colour changes.
                    return shape[size_t(h - 1 - y)][size_t(x)] == '#' ? kColours[1 + (x + y) % (kColourCount - 1)]
                                                                      : kColours[0];
                });
                source = BitmapOf(colour);
            }
            std::vector<std::string> expected(size_t(h), std::string(size_t(w), '.'));
            // Each run of set pixels: width pixels in from either end, a
            // single pixel kept.
            auto runs = [&](int32_t n, auto at, auto mark) {
                // i is moved on inside the body: by one over a clear pixel, or to the run's last
                // pixel and then past it.
                for (int32_t i = 0; i < n;) {
                    if (!at(i)) {
                        ++i;
                        continue;
                    }
                    int32_t first = i;
                    while (i + 1 < n && at(i + 1)) ++i;
                    // For a run from 2 to 7 and width 2, k < 4 marks 2 and 3 and k > 5 marks 6 and
                    // 7. Where the run is shorter than twice the width the two bands overlap and
                    // the whole run is marked. At width 0 just the single-pixel runs remain.
                    for (int32_t k = first; k <= i; ++k)
                        if (first == i || k < first + width || k > i - width) mark(k);
                    ++i;
                }
            };
            // The row pass and the column pass mark the same picture and neither clears, so a
            // pixel is set when one of the two directions asks for it.
            for (int32_t y = 0; y < h; ++y)
                runs(
                    w, [&](int32_t x) { return shape[size_t(y)][size_t(x)] == '#'; },
                    [&](int32_t x) { expected[size_t(y)][size_t(x)] = '#'; });
            for (int32_t x = 0; x < w; ++x)
                runs(
                    h, [&](int32_t y) { return shape[size_t(y)][size_t(x)] == '#'; },
                    [&](int32_t y) { expected[size_t(y)][size_t(x)] = '#'; });
            win::HBITMAP outline = CreateOutlineMask(source, width);
            ASSERT_NE(outline, 0u);
            ASSERT_EQ(Picture(outline), expected) << depth << " bits, " << (mono ? "one bit" : "colour") << ", " << w
                                                  << " x " << h << ", width " << width;
            win::DeleteObject(outline);
            win::DeleteObject(source);
            if (colour) DisposeHandle(colour);
        }
    }
}

TEST_P(DrawingTest, FillMaskCoversTheConnectedArea) {
    // White area: a ring around a black centre, plus a diagonal neighbour
    // that 4-connection does not reach.
    const std::vector<std::string> shape = {"........", ".####...", ".#..#...", ".####...", ".....#..", "........"};
    DIBHandle colour = MakeColourDIB(8, 6, [&](int32_t x, int32_t y) {
        return shape[5 - y][x] == '#' ? win::RGB(255, 255, 255) : win::RGB(0, 0, 0);
    });
    win::HBITMAP picture = BitmapOf(colour);
    win::HBITMAP mask = 0;
    win::RECT r{};
    // (2, 2) counting rows from 1: the ring's top edge.
    ASSERT_EQ(CreateFillMask(picture, 2, 2, &mask, &r), 1);
    // The bounds are exclusive at right and bottom, and the mask is cut down to them: 4 x 3 pixels
    // here, not the picture's 8 x 6. Mask pixel (0, 0) is therefore picture pixel (1, 1).
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(Picture(mask), (std::vector<std::string>{"####", "#..#", "####"}));
    win::DeleteObject(mask);

    // The black outside reaches round the ring but not into its centre.
    ASSERT_EQ(CreateFillMask(picture, 0, 1, &mask, &r), 1);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 8);
    // The ring's centre is black like the seed but closed off, so it stays clear. The lone white
    // pixel at (5, 4) is clear because its colour differs from the seed's.
    EXPECT_EQ(Picture(mask),
              (std::vector<std::string>{"########", "#....###", "#....###", "#....###", "#####.##", "########"}));
    win::DeleteObject(mask);

    // Seeds outside the picture: nothing.
    for (auto seed : {std::pair{0, 0}, std::pair{8, 1}, std::pair{0, 7}, std::pair{-1, 3}}) {
        // Valid seeds have columns 0-7 and rows 1-6, so these lie just outside on each of the four
        // sides. The mask still holds the handle deleted above, which makes the check for 0
        // meaningful.
        EXPECT_EQ(CreateFillMask(picture, seed.first, seed.second, &mask, &r), 0);
        EXPECT_EQ(mask, 0u);
    }
    win::DeleteObject(picture);
}

// ---- Card pictures ---------------------------------------------------------

// A card record (head, then the picture block the system's packer makes) of
// top-down Macintosh rows.
Bytes CardRecord(const Bytes& macRows, const Bytes& table) {
    Handle block =
        BuildCardPictureBlock(macRows.data(), uint32_t(macRows.size()), table.data(), uint32_t(table.size()));
    // The identifier at offset 0 is left 0 for callers that need one to fill in. Offset 6 is 1 for
    // a card with its own picture; CardGroupTest uses 2 for a card that shows another's.
    Bytes record(96, 0);
    PutNative16(record.data() + 6, 1);
    {
        HandleLock l(block);
        record.insert(record.end(), l.get(), l.get() + GetHandlSize(block));
    }
    DisposeHandle(block);
    record.insert(record.end(), {0, 0, 0xFA, 0xCE});
    // Written last, as the length includes the block and the four closing bytes.
    PutNative32(record.data() + 2, uint32_t(record.size()));
    return record;
}

const std::vector<win::COLORREF> kCardColours = {win::RGB(255, 255, 255), win::RGB(255, 0, 0), win::RGB(0, 255, 0),
                                                 win::RGB(0, 0, 255)};

class CardDrawingTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        // Not a multiple of 16 wide: the picture comes back in bitmap rows.
        gCardRect = win::RECT{0, 0, 20, 6};
    }
    // 8-bit top-down Macintosh rows of the card: entry (x + y) % 4.
    static Bytes CardRows() {
        // The row size comes from MacRowBytes, as the Macintosh rows are not laid out like a
        // DIB's. Entry x + y changes with both coordinates, so a flipped or shifted picture gives
        // other colours.
        size_t row = size_t(MacRowBytes(8, 20));
        Bytes rows(row * 6, 0);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 20; ++x) rows[size_t(y) * row + size_t(x)] = uint8_t((x + y) % 4);
        return rows;
    }
};

// Parameters given to DrawingTest do not carry over to a fixture derived from it; without its own
// instantiation these tests would not run.
INSTANTIATE_TEST_SUITE_P(Depths, CardDrawingTest, ::testing::Values(8, 16, 32),
                         [](const ::testing::TestParamInfo<int>& i) { return "Display" + std::to_string(i.param); });

TEST_P(CardDrawingTest, CardPictureToDeviceDIBInItsPalette) {
    Bytes record = CardRecord(CardRows(), MacTable(kCardColours));
    // Set before the conversion to device pixels, which finds its palette through the global.
    MainPalette = MakePalette(kCardColours);
    DIBHandle dib = 0;
    ASSERT_EQ(UnpackCardPictureFrom(record.data(), uint32_t(record.size()), &dib, 8, 1, 1), 0);
    ASSERT_NE(dib, 0u);
    {
        HandleLock l(dib);
        EXPECT_EQ(DIBWidth(l.get()), 20);
        EXPECT_EQ(DIBBitCount(l.get()), 8);
        EXPECT_EQ(GetLE32(l.get() + 40 + 4), 0x00FF0000u);  // entry 1: red as blue, green, red, 0
    }
    DIBHandle device = DIBToDeviceDIB(dib);
    ASSERT_NE(device, 0u);
    {
        HandleLock l(device);
        EXPECT_EQ(DIBBitCount(l.get()), GetParam());
    }
    // Bottom-up: DIB row r is card row 5 - r.
    for (int32_t r = 0; r < 6; ++r)
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(ColourAt(device, x, r), kCardColours[(x + 5 - r) % 4]) << x << "," << r;

    // Without the card's colours: the index table.
    DIBHandle indices = 0;
    ASSERT_EQ(UnpackCardPictureFrom(record.data(), uint32_t(record.size()), &indices, 8, 0, 0), 0);
    HandleLock l(indices);
    // In the index table entry i holds the number i itself, so a pixel's value can be read back
    // from its colour.
    EXPECT_EQ(GetLE32(l.get() + 40 + 4 * 3), 3u);
    // Column 1 of the card's top row has entry 1. With the flip the first row would be card row 5,
    // where column 1 has entry (1 + 5) % 4 = 2.
    EXPECT_EQ(DIBBits(l.get())[1], 1);  // top row first without flip
}

TEST_P(CardDrawingTest, CardColourTablesAreChecked) {
    // No stored colours: an empty colour table.
    Bytes bare = CardRecord(CardRows(), {});
    DIBHandle dib = 0;
    ASSERT_EQ(UnpackCardPictureFrom(bare.data(), uint32_t(bare.size()), &dib, 8, 1, 1), 0);
    {
        HandleLock l(dib);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(GetLE32(l.get() + 40 + 4 * i), 0u);
    }
    // A table that claims more entries than it holds.
    Bytes table = MacTable(kCardColours);
    PutBE16(table.data() + 6, 200);
    Bytes claims = CardRecord(CardRows(), table);
    // Non-zero beforehand, so that the 0 below shows the failed call clearing it.
    dib = 7;
    EXPECT_EQ(UnpackCardPictureFrom(claims.data(), uint32_t(claims.size()), &dib, 8, 1, 1), -1);
    EXPECT_EQ(dib, 0u);
    // The picture itself without colours stays readable.
    EXPECT_EQ(UnpackCardPictureFrom(claims.data(), uint32_t(claims.size()), &dib, 8, 1, 0), 0);
    EXPECT_NE(dib, 0u);
    // A table longer than the DIB's fills only the DIB's entries.
    std::vector<win::COLORREF> many(300, win::RGB(8, 16, 24));  // shown exactly at 16 bits too
    Bytes big = CardRecord(Bytes(size_t(MacRowBytes(4, 20)) * 6, 0x11), MacTable(many));
    ASSERT_EQ(UnpackCardPictureFrom(big.data(), uint32_t(big.size()), &dib, 4, 1, 1), 0);
    HandleLock l(dib);
    // A 4-bit DIB has room for 16 entries, 64 bytes, and the pixels follow at once. Copying the
    // 300 stored entries unclipped would run over them.
    EXPECT_EQ(DIBBits(l.get()) - l.get(), 40 + 64);
    EXPECT_EQ(GetLE32(l.get() + 40 + 4 * 15), 0x00081018u);
}

// A graphic object record holding a stored picture.
Bytes GraphicRecord(int32_t width, int32_t height, int depth, uint16_t pictureFlags, const Bytes& picture) {
    // An 80-byte head followed by the stored picture. Width and height are kept in 16 bits, so -5
    // is stored as 0xFFFB.
    Bytes r(80, 0);
    PutNative16(r.data(), 16);
    PutNative16(r.data() + 28, pictureFlags);
    PutNative16(r.data() + 34, uint16_t(width));
    PutNative16(r.data() + 36, uint16_t(height));
    PutNative16(r.data() + 54, uint16_t(depth));
    r.resize(80 + picture.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (!picture.empty()) std::memcpy(r.data() + 80, picture.data(), picture.size());
    PutNative32(r.data() + 12, uint32_t(r.size()));
    return r;
}

TEST_P(CardDrawingTest, GraphicPicturesInBothStoredForms) {
    Bytes holder = CardRecord(CardRows(), MacTable(kCardColours));
    // A top-down 8-bit picture 5 x 3: entry (x * y) % 4.
    DIBHandle top = MakeDIB(5, 3, 8, [](uint32_t i) { return (i % 8) * (i / 8) % 4; });
    Handle packed, rows;
    {
        HandleLock l(top);
        packed = PackBitsFromDIB(l.get());
        rows = CompressDIBRows(l.get());
    }
    // Bit 0x10 of the flags tells the decoder which form is stored: set for the compressed rows,
    // clear for PackBits. Both must give the same pixels, so flags and data have to be paired as
    // here.
    for (auto [flags, stored] : {std::pair<uint16_t, Handle>{0x10, rows}, {0, packed}}) {
        Bytes record = GraphicRecord(5, 3, 8, flags, HandleBytes(stored));
        // A fresh palette each time: the drawing layer's realisation loses
        // the mapping of a foreground palette realised a second time.
        if (MainPalette) win::DeleteObject(MainPalette);
        MainPalette = MakePalette(kCardColours);
        win::HBITMAP bm = GraphicToBitmapFrom(record.data(), record.size(), holder.data(), uint32_t(holder.size()), 0);
        ASSERT_NE(bm, 0u) << flags;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                EXPECT_EQ(win::testing::SurfaceColor(bm, x, y), kCardColours[(x * y) % 4])
                    << flags << " " << x << "," << y;
        win::DeleteObject(bm);
        // A record cut inside its picture gives none.
        Bytes cut(record.begin(), record.begin() + 82);
        // The cut record keeps 2 bytes of its picture, while the length in its head still claims
        // the whole. The size passed in has to win.
        EXPECT_EQ(GraphicToBitmapFrom(cut.data(), cut.size(), holder.data(), uint32_t(holder.size()), 0), 0u);
    }
    Bytes head = GraphicRecord(5, 3, 8, 0, {});
    // Sixty bytes end inside the 80-byte head.
    EXPECT_EQ(GraphicToBitmapFrom(head.data(), 60, holder.data(), uint32_t(holder.size()), 0), 0u);
    Bytes huge = GraphicRecord(-5, 3, 8, 0, HandleBytes(packed));
    EXPECT_EQ(GraphicToBitmapFrom(huge.data(), huge.size(), holder.data(), uint32_t(holder.size()), 0), 0u);
}

TEST_P(CardDrawingTest, FourBitPicturesSplitIntoEightBitPixels) {
    win::HPALETTE palette = MakePalette(std::vector<win::COLORREF>(kCardColours));
    // The first bytes are 0x30, 0x42 and 0x54, so the first row's pixels are 3, 0, 4, 2, 5, 4 and
    // a swapped pair of nibbles shows.
    DIBHandle four = MakeDIB(6, 2, 4, [](uint32_t i) { return uint8_t(i * 0x12 + 0x30); });
    DIBHandle eight;
    {
        HandleLock l(four);
        eight = ExpandDIB4To8(l.get(), palette);
        EXPECT_EQ(ExpandDIB4To8(nullptr, palette), 0u);
    }
    ASSERT_NE(eight, 0u);
    Bytes p = Pixels(eight), q = Pixels(four);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            uint8_t b = q[size_t(y) * 4 + size_t(x / 2)];
            // The high nibble is the left pixel. Six pixels take a row of 4 bytes at 4 bits and of
            // 8 bytes at 8 bits, hence the two different strides.
            EXPECT_EQ(p[size_t(y) * 8 + size_t(x)], x % 2 ? b & 15 : b >> 4);
        }
    HandleLock l(eight);
    EXPECT_EQ(GetLE32(l.get() + 40 + 4 * 3), 0x000000FFu);  // entry 3: blue
    win::DeleteObject(palette);
}

TEST_P(CardDrawingTest, ScaledRenderingReadsBackAtTheDisplayDepth) {
    win::HPALETTE palette = MakePalette(kCardColours);
    DIBHandle source = MakeColourDIB(2, 1, [](int32_t x, int32_t) { return kCardColours[1 + x]; });
    DIBHandle scaled;
    {
        HandleLock l(source);
        // Three times as wide and twice as high: columns 0-2 show red and 3-5 green, the colours
        // of entries 1 and 2.
        scaled = RenderDIBScaled(l.get(), 6, 2, palette);
    }
    ASSERT_NE(scaled, 0u);
    {
        HandleLock l(scaled);
        EXPECT_EQ(DIBBitCount(l.get()), GetParam());
    }
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(ColourAt(scaled, x, y), kCardColours[1 + x / 3]);
    win::DeleteObject(palette);
}

// A group: card 5 holds the picture and colours, card 6 shows them and
// carries a graphic object.
class CardGroupTest : public CardDrawingTest {
protected:
    void SetUp() override {
        // The base set-up comes first: it selects the display depth and the 20 x 6 card size that
        // the tests below rely on.
        CardDrawingTest::SetUp();
        Bytes a = CardRecord(CardRows(), MacTable(kCardColours));
        PutNative16(a.data(), 5);
        background_ = Make(a);
        // The top-down 5 x 3 graphic picture: entry (x + y) % 4, PackBits.
        DIBHandle top = MakeDIB(5, 3, 8, [](uint32_t i) { return (i % 8 + i / 8) % 4; });
        Handle packed;
        {
            HandleLock l(top);
            packed = PackBitsFromDIB(l.get());
        }
        Bytes b(96, 0);
        PutNative16(b.data(), 6);
        // The value 2 at offset 6 makes the card take its picture from the card whose identifier
        // stands at offset 8, here 5. The card has no picture block itself; its graphic record
        // follows the head directly at offset 96.
        PutNative16(b.data() + 6, 2);
        PutNative16(b.data() + 8, 5);
        // Kept as a member besides being copied into the card, so that a test can pass a
        // well-formed record that does not lie inside it.
        graphic_ = GraphicRecord(5, 3, 8, 0, HandleBytes(packed));
        b.insert(b.end(), graphic_.begin(), graphic_.end());
        b.insert(b.end(), {0, 0, 0xFA, 0xCE});
        PutNative32(b.data() + 2, uint32_t(b.size()));
        card_ = Make(b);
        InsertCard(background_, 0);
        InsertCard(card_, 1);
    }
    Handle background_ = 0, card_ = 0;
    Bytes graphic_;
};

INSTANTIATE_TEST_SUITE_P(Depths, CardGroupTest, ::testing::Values(8, 16, 32),
                         [](const ::testing::TestParamInfo<int>& i) { return "Display" + std::to_string(i.param); });

TEST_P(CardGroupTest, AGroupCardShowsItsBackgroundCardsPicture) {
    DIBHandle dib = 0;
    ASSERT_EQ(UnpackCardPicture(card_, &dib, 8, 1, 1), 0);
    ASSERT_NE(dib, 0u);
    for (int32_t r = 0; r < 6; ++r)
        for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(ColourAt(dib, x, r), kCardColours[(x + 5 - r) % 4]);

    // No background, or one that is not in the stack: no picture.
    {
        HandleLock l(card_);
        PutNative16(l.get() + 8, 9);
    }
    dib = 7;
    // A missing background is not an error: the result is 0 and the handle is 0. Callers have to
    // look at the handle and not just at the result.
    EXPECT_EQ(UnpackCardPicture(card_, &dib, 8, 1, 1), 0);
    EXPECT_EQ(dib, 0u);
    {
        HandleLock l(card_);
        PutNative16(l.get() + 6, 0);
    }
    EXPECT_EQ(UnpackCardPicture(card_, &dib, 8, 1, 1), 0);
    EXPECT_EQ(dib, 0u);
    EXPECT_EQ(UnpackCardPicture(0, &dib, 8, 1, 1), 0);
}

TEST_P(CardGroupTest, GraphicPicturesStayInsideTheirCard) {
    if (MainPalette) win::DeleteObject(MainPalette);
    MainPalette = MakePalette(kCardColours);
    win::HBITMAP bm;
    {
        HandleLock l(card_);
        bm = GraphicToBitmap(l.get() + 96, card_);
    }
    ASSERT_NE(bm, 0u);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(win::testing::SurfaceColor(bm, x, y), kCardColours[(x + y) % 4]);
    win::DeleteObject(bm);

    HandleLock l(card_);
    // A record length past the card's end, a record outside the card.
    PutNative32(l.get() + 96 + 12, uint32_t(GetHandlSize(card_)));
    // Counted from offset 96, a record as long as the whole card would end 96 bytes past the
    // card's end.
    EXPECT_EQ(GraphicToBitmap(l.get() + 96, card_), 0u);
    // The contents of this copy are valid; what is refused is its address outside the card's
    // block.
    EXPECT_EQ(GraphicToBitmap(graphic_.data(), card_), 0u);
}

TEST_P(CardGroupTest, CardColoursReduceAndRemap) {
    DIBHandle picture = 0;
    ASSERT_EQ(UnpackCardPicture(card_, &picture, 8, 1, 1), 0);
    {
        HandleLock l(picture);
        EXPECT_EQ(DIBNeedsRemap(card_, l.get()), 0);
        PutLE32(l.get() + 40 + 4, 0x00123456);  // entry 1 off the card's colours
        EXPECT_EQ(DIBNeedsRemap(card_, l.get()), 1);
        // Mapping makes the picture's colours those of the card again, so the check that follows
        // asks for no further remap.
        MapDIBToCardPalette(card_, l.get());
        EXPECT_EQ(DIBNeedsRemap(card_, l.get()), 0);
        SetDIBCardColors(card_, l.get());
        EXPECT_EQ(GetLE32(l.get() + 40 + 4), 0x00FF0000u);
    }
    // Unpacked afresh, because the first picture's table and indices were changed above and no
    // longer serve as a reference.
    DIBHandle original = 0;
    ASSERT_EQ(UnpackCardPicture(card_, &original, 8, 1, 1), 0);
    DIBHandle device = DIBToDeviceDIB(original);
    ASSERT_NE(device, 0u);
    DIBHandle reduced = ConvertTo8Bit(card_, device);
    if (GetParam() == 8) {
        EXPECT_EQ(reduced, 0u);
        return;
    }
    ASSERT_NE(reduced, 0u);
    // Same indices, not merely same colours: the picture goes to device pixels and back unchanged.
    // The card's channels are 0 or 255, which a 16-bit display keeps exactly, and rows of 20 bytes
    // have no fill that could differ.
    EXPECT_EQ(Pixels(reduced), Pixels(original));
    DIBHandle nearest = DIBTo8BitCardColors(card_, device);
    ASSERT_NE(nearest, 0u);
    // With exact matches available the nearest-colour search must choose the same entries as the
    // exact reduction.
    EXPECT_EQ(Pixels(nearest), Pixels(original));
}

}  // namespace
