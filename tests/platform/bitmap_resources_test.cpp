/*
 * Builds bitmap files in memory, hands them to the loader as resource data and checks the
 * resulting bitmap's size, depth and pixels. A test fills a BmpSpec, MakeBmp turns it into file
 * bytes, and Load registers those bytes under a fixed name before calling LoadBitmap, so the bytes
 * a test supplies are what it gets back. Damage cases edit the finished bytes instead of the spec.
 * The last tests load by number, by unknown name and from the pictures that come with the library.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gdi_fixture.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/resources.h"

using namespace win;

namespace {

// A bitmap file image built apart from the loader: rows given top first.
struct BmpSpec {
    int width = 4, height = 2;  // height < 0: stored top row first
    int bpp = 8;
    // Only written into the header; MakeBmp stores the pixels uncompressed whatever it says.
    uint32_t compression = 0;
    std::vector<RGBQUAD> table;
    // Rows or pixels left out stay 0, so a test lists only what it needs.
    std::vector<std::vector<uint8_t>> rows;  // pixel values
    // Writes 0 as the pixel offset while the pixels still follow the table directly.
    bool zeroOffset = false;
};

RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b) {
    RGBQUAD q;
    q.rgbRed = r;
    q.rgbGreen = g;
    q.rgbBlue = b;
    return q;
}

std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
    const int h = s.height < 0 ? -s.height : s.height;
    // File rows are padded to 4 bytes: 20 pixels at 1 bit give 51 / 32 * 4 = 4 bytes, and 4 pixels
    // at 8 bits also give 4.
    const size_t rowBytes = size_t((s.bpp * s.width + 31) / 32 * 4);
    std::vector<uint8_t> pixels(rowBytes * size_t(h), 0);
    for (int y = 0; y < h && y < int(s.rows.size()); ++y) {
        // A positive height stores the bottom row first: with h = 2, given row 0 lands in stored
        // row 1.
        uint8_t* row = pixels.data() + rowBytes * size_t(s.height > 0 ? h - 1 - y : y);
        for (int x = 0; x < s.width && x < int(s.rows[size_t(y)].size()); ++x) {
            uint8_t v = s.rows[size_t(y)][size_t(x)];
            if (s.bpp == 8) row[x] = v;
            // The leftmost pixel is the high bit: x = 17 sets 0x40 in byte 2.
            if (s.bpp == 1 && v) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    // File header, info header and 4 bytes per table entry, zero-filled, so fields not set below
    // stay 0. Four colours put the pixels at byte 70.
    std::vector<uint8_t> out(14 + 40 + 4 * s.table.size());
    const uint32_t offset = uint32_t(out.size());
    out[0] = 'B';
    out[1] = 'M';
    PutLE32(&out[2], uint32_t(out.size() + pixels.size()));
    PutLE32(&out[10], s.zeroOffset ? 0 : offset);
    PutLE32(&out[14], 40);
    PutLE32(&out[18], uint32_t(s.width));
    // A negative height goes in as its two's complement, which marks the top-first order.
    PutLE32(&out[22], uint32_t(s.height));
    PutLE16(&out[26], 1);
    PutLE16(&out[28], uint16_t(s.bpp));
    PutLE32(&out[30], s.compression);
    PutLE32(&out[46], uint32_t(s.table.size()));
    // Entries are stored blue, green, red; the fourth byte stays 0.
    for (size_t i = 0; i < s.table.size(); ++i) {
        out[54 + 4 * i] = s.table[i].rgbBlue;
        out[55 + 4 * i] = s.table[i].rgbGreen;
        out[56 + 4 * i] = s.table[i].rgbRed;
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

class BitmapResources : public gdi_test::GdiTest {
protected:
    HBITMAP Load(const std::vector<uint8_t>& bytes) {
        win::testing::OverrideResource("BITMAP", "TEST", bytes.data(), bytes.size());
        return LoadBitmap(0, "TEST");
    }
    // Uses EXPECT because gtest's ASSERT macros need a function returning void.
    static BITMAP Info(HBITMAP bm) {
        BITMAP b;
        EXPECT_NE(GetObject(bm, sizeof b, &b), 0);
        return b;
    }
};

// Indexes into kFour: the top row reads red, green, blue, white and the bottom row the reverse, so
// a flipped image shows up.
const std::vector<std::vector<uint8_t>> kTwoRows = {{0, 1, 2, 3}, {3, 2, 1, 0}};
const std::vector<RGBQUAD> kFour = {Quad(255, 0, 0), Quad(0, 255, 0), Quad(0, 0, 255), Quad(255, 255, 255)};

TEST_F(BitmapResources, AColourImageLoadsAtTheDisplaysDepthTopRowFirst) {
    // Both heights describe the same picture, so the same pixels are expected.
    for (int height : {2, -2}) {
        SCOPED_TRACE(height);
        BmpSpec s;
        s.height = height;
        s.table = kFour;
        s.rows = kTwoRows;
        HBITMAP bm = Load(MakeBmp(s));
        ASSERT_NE(bm, 0u);
        BITMAP b = Info(bm);
        EXPECT_EQ(b.bmWidth, 4);
        EXPECT_EQ(b.bmHeight, 2);
        EXPECT_EQ(b.bmBitsPixel, 32);
        EXPECT_EQ(win::testing::SurfaceColor(bm, 0, 0), RGB(255, 0, 0));
        EXPECT_EQ(win::testing::SurfaceColor(bm, 2, 0), RGB(0, 0, 255));
        EXPECT_EQ(win::testing::SurfaceColor(bm, 0, 1), RGB(255, 255, 255));
        EXPECT_EQ(win::testing::SurfaceColor(bm, 3, 1), RGB(255, 0, 0));
        DeleteObject(bm);
    }
}

TEST_F(BitmapResources, PixelsRightAfterTheTableWhenTheOffsetIsZero) {
    BmpSpec s;
    s.table = kFour;
    s.rows = kTwoRows;
    s.zeroOffset = true;
    HBITMAP bm = Load(MakeBmp(s));
    ASSERT_NE(bm, 0u);
    EXPECT_EQ(win::testing::SurfaceColor(bm, 1, 0), RGB(0, 255, 0));
}

TEST_F(BitmapResources, BlackAndWhiteOneBitImagesAreMonochromeEitherWayRound) {
    // Value 1 of a monochrome bitmap is white whatever the file's table says.
    struct Case {
        RGBQUAD zero, one;
        // The stored bit expected where the file holds 1. In the second case 1 means black, so the
        // loaded bit is 0 and the values are inverted.
        uint32_t rawOfOnes;
    } cases[] = {{Quad(0, 0, 0), Quad(255, 255, 255), 1}, {Quad(255, 255, 255), Quad(0, 0, 0), 0}};
    for (const auto& c : cases) {
        BmpSpec s;
        s.width = 20;  // more than one 16-bit word a row
        s.height = 3;
        s.bpp = 1;
        s.table = {c.zero, c.one};
        s.rows = {std::vector<uint8_t>(20, 0), std::vector<uint8_t>(20, 1), {}};
        // The only set pixel of the top row lies past the first 16 bits, and its neighbour 16 must
        // stay different.
        s.rows[0][17] = 1;
        HBITMAP bm = Load(MakeBmp(s));
        ASSERT_NE(bm, 0u);
        EXPECT_EQ(Info(bm).bmBitsPixel, 1);
        EXPECT_EQ(win::testing::SurfacePixel(bm, 17, 0), c.rawOfOnes);
        EXPECT_EQ(win::testing::SurfacePixel(bm, 16, 0), 1 - c.rawOfOnes);
        EXPECT_EQ(win::testing::SurfacePixel(bm, 19, 1), c.rawOfOnes);
        EXPECT_EQ(win::testing::SurfacePixel(bm, 0, 2), 1 - c.rawOfOnes);
        DeleteObject(bm);
    }
}

TEST_F(BitmapResources, AOneBitImageInOtherColoursKeepsItsColours) {
    BmpSpec s;
    s.bpp = 1;
    // Not a black and white pair, so the two colours survive only at the display's depth.
    s.table = {Quad(0, 0, 128), Quad(255, 255, 0)};
    s.rows = {{0, 1, 0, 1}, {1, 1, 0, 0}};
    HBITMAP bm = Load(MakeBmp(s));
    ASSERT_NE(bm, 0u);
    EXPECT_EQ(Info(bm).bmBitsPixel, 32);
    EXPECT_EQ(win::testing::SurfaceColor(bm, 0, 0), RGB(0, 0, 128));
    EXPECT_EQ(win::testing::SurfaceColor(bm, 1, 0), RGB(255, 255, 0));
}

TEST_F(BitmapResources, OnAnEightBitDisplayTheBitmapIsEightBits) {
    // Set before loading, since the bitmap takes the depth the display has then.
    SetDisplayDepth(8);
    BmpSpec s;
    s.table = kFour;
    s.rows = kTwoRows;
    HBITMAP bm = Load(MakeBmp(s));
    ASSERT_NE(bm, 0u);
    EXPECT_EQ(Info(bm).bmBitsPixel, 8);
    EXPECT_EQ(win::testing::SurfaceColor(bm, 3, 0), RGB(255, 255, 255));
}

TEST_F(BitmapResources, DamagedImagesLoadNothing) {
    BmpSpec good;
    good.table = kFour;
    good.rows = kTwoRows;
    const std::vector<uint8_t> base = MakeBmp(good);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Each case changes its own copy of the 78-byte base, so one defect is tested at a time.
    auto with = [&](const char* what, auto change) {
        std::vector<uint8_t> b = base;
        change(b);
        cases.push_back({what, b});
    };
    with("no signature", [](auto& b) { b[0] = 'X'; });
    with("only the file header", [](auto& b) { b.resize(14); });
    with("header cut short", [](auto& b) { b.resize(30); });
    with("last row cut short", [](auto& b) { b.pop_back(); });
    with("offset past the end", [](auto& b) { PutLE32(&b[10], uint32_t(b.size() + 1)); });
    // Byte 20 comes before the table's end at byte 70.
    with("offset inside the table", [](auto& b) { PutLE32(&b[10], 20); });
    with("zero width", [](auto& b) { PutLE32(&b[18], 0); });
    with("negative width", [](auto& b) { PutLE32(&b[18], uint32_t(-4)); });
    with("zero height", [](auto& b) { PutLE32(&b[22], 0); });
    // At 4 bytes a row the total exceeds 32 bits, so a size check done in 32-bit arithmetic would
    // wrap.
    with("height beyond the rows", [](auto& b) { PutLE32(&b[22], 0x7FFFFFFF); });
    with("run-length compressed", [](auto& b) { PutLE32(&b[30], 1); });
    with("3 bits a pixel", [](auto& b) { PutLE16(&b[28], 3); });
    with("table larger than the file", [](auto& b) { PutLE32(&b[46], 0x1000000); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.bytes), 0u);
    }
    // Counted after the loop, so the comparison covers the empty image alone: a refused load must
    // leave no object behind.
    const size_t live = win::testing::LiveObjectCount();
    EXPECT_EQ(Load({}), 0u);
    EXPECT_EQ(win::testing::LiveObjectCount(), live);
}

TEST_F(BitmapResources, MissingNamesAndNumbersLoadNothing) {
    EXPECT_EQ(LoadBitmap(0, "NO SUCH PICTURE"), 0u);
    EXPECT_EQ(LoadBitmap(0, nullptr), 0u);
    // A small integer in place of a pointer is a resource number. It must fail here, before "#7"
    // is registered, and succeed afterwards, which shows that the number is looked up under that
    // name.
    EXPECT_EQ(LoadBitmap(0, reinterpret_cast<const char*>(uintptr_t(7))), 0u);
    BmpSpec s;
    s.table = kFour;
    s.rows = kTwoRows;
    const std::vector<uint8_t> bytes = MakeBmp(s);
    win::testing::OverrideResource("BITMAP", "#7", bytes.data(), bytes.size());
    EXPECT_NE(LoadBitmap(0, reinterpret_cast<const char*>(uintptr_t(7))), 0u);
}

TEST_F(BitmapResources, TheLibrarysOwnPictures) {
    // The alert's dog: picture and mask side by side, one bit.
    HBITMAP dog = LoadBitmap(0, "DOGGIE");
    ASSERT_NE(dog, 0u);
    BITMAP b = Info(dog);
    EXPECT_EQ(b.bmBitsPixel, 1);
    EXPECT_EQ(b.bmWidth, 2 * b.bmHeight);
    // Outside the face both halves are white (transparent in the mask), at
    // the centre the mask is black.
    EXPECT_EQ(win::testing::SurfacePixel(dog, 0, 0), 1u);
    // Each half is as wide as the bitmap is high, so x = bmHeight is the mask's first column.
    EXPECT_EQ(win::testing::SurfacePixel(dog, b.bmHeight, 0), 1u);
    EXPECT_EQ(win::testing::SurfacePixel(dog, b.bmHeight + b.bmHeight / 2, b.bmHeight / 2), 0u);

    HBITMAP end = LoadBitmap(0, "PLAYEREND");
    ASSERT_NE(end, 0u);
    EXPECT_EQ(Info(end).bmBitsPixel, 32);
    EXPECT_EQ(win::testing::SurfaceColor(end, 0, 0), RGB(192, 192, 192));  // the frame
    EXPECT_EQ(win::testing::SurfaceColor(end, 6, 6), RGB(0, 0, 96));       // the panel
}

}  // namespace
