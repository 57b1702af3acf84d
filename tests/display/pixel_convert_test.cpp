/*
 * Feeds small DIBs with known bytes to the pixel converters and compares the result byte by byte,
 * row fill included. A table of one-row cases fixes the component and byte order of each
 * conversion; the later tests cover several rows, the loss through 16 bits, the byte swap in place
 * and refusal of a wrong depth. Converters take a locked source and return a new DIB handle, or 0
 * when they refuse. The order of 32-bit output also depends on the global MacPixelOrder.
 */
#include "display/pixel_convert.h"
#include "platform/byte_order.h"
#include "picture_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class PixelConvertTest : public PictureTest {
protected:
    // A one-row DIB of the given pixel bytes.
    static DIBHandle Row(int bpp, const Bytes& pixels) {
        int32_t width = int32_t(pixels.size() / size_t(bpp / 8));
        // Bytes past the given pixels are 0xCC, so fill copied from the source, where zeros are
        // expected, shows in the result. Two 24-bit pixels, for example, leave two such bytes in
        // their row of 8.
        return MakeDIB(width, 1, bpp, [&](uint32_t i) { return i < pixels.size() ? pixels[i] : 0xCC; });
    }
    // The source is locked only while the converter runs. A result of 0 fails the test and gives
    // empty bytes, so no lock is tried on it.
    template <class F>
    static Bytes Convert(F convert, int bpp, const Bytes& pixels) {
        DIBHandle d = Row(bpp, pixels);
        DIBHandle out;
        {
            HandleLock l(d);
            out = convert(l.get());
        }
        EXPECT_NE(out, 0u);
        return out ? Pixels(out) : Bytes();
    }
};

TEST_F(PixelConvertTest, FiveBitExpansion) {
    EXPECT_EQ(Expand5To8(0), 0);
    // Expected is 1 * 8 + 7 = 15, not the 8 that repeating the top bits would give; likewise 16
    // gives 128 + 7 = 135, while 0 stays 0.
    EXPECT_EQ(Expand5To8(1), 15);
    EXPECT_EQ(Expand5To8(16), 135);
    EXPECT_EQ(Expand5To8(31), 255);
}

TEST_F(PixelConvertTest, TableOfConversions) {
    struct Case {
        const char* name;
        DIBHandle (*convert)(const uint8_t*);
        int fromBpp;
        Bytes in;
        Bytes out;  // row fill of the result included
    };
    const Case cases[] = {
        // Macintosh 16 is big-endian 0RRRRRGG GGGBBBBB.
        {"16 to 24 white and black", Convert16To24, 16, {0x7F, 0xFF, 0x00, 0x00}, {255, 255, 255, 0, 0, 0, 0, 0}},
        {"16 to 24 pure red", Convert16To24, 16, {0x7C, 0x00}, {0, 0, 255, 0}},
        {"16 to 24 pure green", Convert16To24, 16, {0x03, 0xE0}, {0, 255, 0, 0}},
        {"16 to 24 blue 1", Convert16To24, 16, {0x00, 0x01}, {15, 0, 0, 0}},
        {"24 to 16", Convert24To16, 24, {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00}, {0x00, 0x1F, 0x03, 0xE0}},
        {"32 to 16 red", Convert32To16, 32, {0x00, 0x00, 0xFF, 0x00}, {0x7C, 0x00, 0, 0}},
        {"24 to 32 Macintosh order", Convert24To32, 24, {1, 2, 3}, {0, 3, 2, 1}},
        {"32 Macintosh to 24", Convert32To24Swap, 32, {0, 3, 2, 1}, {1, 2, 3, 0}},
        {"32 to 24", Convert32To24, 32, {1, 2, 3, 9, 4, 5, 6, 9}, {1, 2, 3, 4, 5, 6, 0, 0}},
        {"32 to 32 Windows order", Convert32To32, 32, {7, 3, 2, 1}, {1, 2, 3, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Convert(c.convert, c.fromBpp, c.in), c.out) << c.name;
    // With the flag set the same converter turns blue, green, red into 0, red, green, blue. The
    // table above expects the other order and so runs first.
    MacPixelOrder = 1;
    EXPECT_EQ(Convert(Convert32To32, 32, {1, 2, 3, 7}), (Bytes{0, 3, 2, 1}));
}

TEST_F(PixelConvertTest, RowsAdvanceByEachFormatsRowLength) {
    // Width 3, two rows: 16-bit rows of 8 bytes (2 of fill), 24-bit rows of 12
    // (3 of fill); pixel (x, y) = Macintosh 16 value with blue x + 1, red y + 1.
    DIBHandle d = MakeDIB(3, 2, 16, [](uint32_t i) {
        uint32_t y = i / 8, x = (i % 8) / 2;
        if (x >= 3) return uint8_t(0xAA);
        uint16_t v = uint16_t(((y + 1) << 10) | (x + 1));
        return uint8_t(i % 2 == 0 ? v >> 8 : v & 0xFF);
    });
    DIBHandle out;
    {
        HandleLock l(d);
        out = Convert16To24(l.get());
    }
    Bytes p = Pixels(out);
    ASSERT_EQ(p.size(), 24u);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(p[y * 12 + 3 * x], Expand5To8(x + 1));
            EXPECT_EQ(p[y * 12 + 3 * x + 1], 0);
            EXPECT_EQ(p[y * 12 + 3 * x + 2], Expand5To8(y + 1));
        }
        for (int f = 9; f < 12; ++f) EXPECT_EQ(p[y * 12 + f], 0) << "row fill";
    }
}

TEST_F(PixelConvertTest, ThirtyTwoThroughSixteenKeepsTopFiveBits) {
    Bytes in;
    for (int v = 0; v < 256; v += 5) in.insert(in.end(), {uint8_t(v), uint8_t(255 - v), uint8_t(v ^ 0x5A), 0});
    DIBHandle d = Row(32, in);
    DIBHandle sixteen, back;
    {
        HandleLock l(d);
        sixteen = Convert32To16(l.get());
    }
    {
        HandleLock l(sixteen);
        back = Convert16To24(l.get());
    }
    Bytes p = Pixels(back);
    // Widening fills only the low three bits, so the top five must survive: 100 becomes 12 in 16
    // bits and returns as 96 to 103, which is 12 again after the shift.
    for (size_t i = 0; i < in.size() / 4; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(p[3 * i + c] >> 3, in[4 * i + c] >> 3) << i << " " << c;
}

TEST_F(PixelConvertTest, SwapDIB16SwapsEveryUnitOfEveryRow) {
    DIBHandle d = MakeDIB(3, 2, 16, [](uint32_t i) { return uint8_t(i); });
    {
        HandleLock l(d);
        SwapDIB16(l.get());
    }
    Bytes p = Pixels(d);
    // Size covers both 8-byte rows with their fill, so the unit past the third pixel must be
    // swapped as well: bytes 6, 7 become 7, 6.
    for (size_t i = 0; i < p.size(); i += 2) {
        EXPECT_EQ(p[i], i + 1);
        EXPECT_EQ(p[i + 1], i);
    }
}

TEST_F(PixelConvertTest, WrongSourceDepthGivesNoDIB) {
    DIBHandle d = MakeDIB(4, 4, 8, [](uint32_t) { return 0; });
    HandleLock l(d);
    EXPECT_EQ(Convert16To24(l.get()), 0u);
    EXPECT_EQ(Convert32To24(l.get()), 0u);
    EXPECT_EQ(Convert24To32(l.get()), 0u);
}

}  // namespace
