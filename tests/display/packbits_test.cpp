#include <random>

#include "display/packbits.h"
#include "picture_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class PackBitsTest : public PictureTest {
protected:
    // The stream of a DIB whose image bytes (row fill included) are image.
    static Bytes Pack(int32_t width, int32_t height, int bpp, const Bytes& image) {
        DIBHandle d = MakeDIB(width, height, bpp, [&](uint32_t i) { return i < image.size() ? image[i] : 0; });
        Handle s;
        {
            HandleLock l(d);
            s = PackBitsFromDIB(l.get());
        }
        EXPECT_NE(s, 0u);
        return s ? HandleBytes(s) : Bytes();
    }
    // Decode a stream into a fresh DIB; the result code and the image bytes.
    static int Unpack(int32_t width, int32_t height, int bpp, const Bytes& stream, Bytes* image) {
        DIBHandle d = MakeDIB(width, height, bpp, [](uint32_t) { return 0xEE; });
        int rc;
        {
            HandleLock l(d);
            rc = UnpackBitsToDIB(l.get(), stream.data(), stream.size());
        }
        *image = Pixels(d);
        return rc;
    }
};

TEST_F(PackBitsTest, EncodesRunsAsThePackerWritesThem) {
    struct Case {
        const char* name;
        Bytes row;  // 16 pixels of one 8-bit row
        Bytes expected;
    };
    const Case cases[] = {
        {"all equal", Bytes(16, 9), {0xF1, 9, 0}},
        {"two equal bytes are a repeat run",
         {4, 4, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16},
         {0xFF, 4, 13, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 0}},
        {"literal then repeat", {1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, {1, 1, 2, 0xF3, 3, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Pack(16, 1, 8, c.row), c.expected) << c.name;
}

TEST_F(PackBitsTest, LongRunsSplitAt128) {
    // 129 equal bytes: a run of 128 and a run of 1.
    Bytes image(144, 0);
    for (int i = 0; i < 129; ++i) image[i] = 5;
    for (int i = 129; i < 144; ++i) image[i] = uint8_t(i);
    Bytes s = Pack(144, 1, 8, image);
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(s[0], 0x81);
    EXPECT_EQ(s[1], 5);
    EXPECT_EQ(s[2], 15);  // 5 then the 15 distinct bytes form one literal run of 16
    EXPECT_EQ(s[3], 5);
    // Literal runs stop at 128 bytes as well.
    Bytes distinct(256);
    for (int i = 0; i < 256; ++i) distinct[i] = uint8_t(i);
    Bytes t = Pack(256, 1, 8, distinct);
    ASSERT_EQ(t.size(), 2u + 256u + 1u);
    EXPECT_EQ(t[0], 127);
    EXPECT_EQ(t[129], 127);
    EXPECT_EQ(t.back(), 0);
}

TEST_F(PackBitsTest, RowFillIsEncodedAsZero) {
    // 8-bit rows of width 5: 8 DIB bytes, 16 Macintosh bytes per row. Bytes 5-7
    // (the DIB's own fill, 0xAA here) are read as they are; bytes 8-15 as 0.
    Bytes image(16, 0xAA);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) image[y * 8 + x] = uint8_t(1 + x + 10 * y);
    Bytes s = Pack(5, 2, 8, image);
    Bytes expected = {4, 1, 2, 3, 4, 5, 0xFE, 0xAA, 0xF9, 0, 4, 11, 12, 13, 14, 15, 0xFE, 0xAA, 0xF9, 0, 0};
    EXPECT_EQ(s, expected);
}

TEST_F(PackBitsTest, DecodesAcrossRowsAndDropsRowFill) {
    // Width 5 at 8 bits: each Macintosh row is 16 bytes, the bitmap row 8;
    // columns 8-15 are dropped.
    Bytes stream = {4, 1,  2,  3,  4,    5,   0xF4, 0x77 /* 13 bytes: columns 5-15, then 2 of row 2 */,
                    2, 13, 14, 15, 0xF6, 0x55};
    Bytes image;
    ASSERT_EQ(Unpack(5, 2, 8, stream, &image), 0);
    Bytes expected = {1, 2, 3, 4, 5, 0x77, 0x77, 0x77, 0x77, 0x77, 13, 14, 15, 0x55, 0x55, 0x55};
    EXPECT_EQ(image, expected);
}

TEST_F(PackBitsTest, MinusOneTwentyEightIsNoOperation) {
    Bytes stream = {0x80, 0xF1, 3};
    Bytes image;
    ASSERT_EQ(Unpack(16, 1, 8, stream, &image), 0);
    EXPECT_EQ(image, Bytes(16, 3));
}

TEST_F(PackBitsTest, RunsPastThePictureStopAtItsEnd) {
    // A repeat of 128 and a literal of 128 over a 16-byte picture.
    for (const Bytes& stream : {Bytes{0x81, 4}, [] {
                                    Bytes b = {127};
                                    for (int i = 0; i < 128; ++i) b.push_back(uint8_t(i));
                                    return b;
                                }()}) {
        Bytes image;
        ASSERT_EQ(Unpack(16, 1, 8, stream, &image), 0);
        EXPECT_EQ(image.size(), 16u);
        EXPECT_EQ(image[15], stream.size() == 2 ? 4 : 15);
    }
}

TEST_F(PackBitsTest, TruncatedStreamsFail) {
    struct Case {
        const char* name;
        Bytes stream;
    };
    const Case cases[] = {
        {"empty", {}},
        {"count only", {0xF1}},
        {"literal cut short", {15, 1, 2, 3}},
        {"picture not covered", {0xF9, 1}},
    };
    for (const Case& c : cases) {
        Bytes image;
        EXPECT_EQ(Unpack(16, 1, 8, c.stream, &image), -1) << c.name;
    }
}

TEST_F(PackBitsTest, RoundTripsAtEveryStoredDepth) {
    std::mt19937 rng(3);
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        for (int32_t width : {1, 5, 15, 16, 17, 31, 33, 100}) {
            int32_t height = 1 + int32_t(rng() % 5);
            DIBHandle d = MakeDIB(width, height, bpp, [&](uint32_t) { return uint8_t(rng() % 3); });
            Bytes original;
            Handle s;
            {
                HandleLock l(d);
                // Row fill of the source is 0 in what comes back.
                uint8_t* bits = DIBBits(l.get());
                size_t row = size_t(DIBRowBytes(bpp, width));
                size_t used = (size_t(bpp) * size_t(width) + 7) / 8;
                for (int32_t y = 0; y < height; ++y)
                    for (size_t x = used; x < row; ++x) bits[y * row + x] = 0;
                if (bpp == 1 && width % 8)
                    for (int32_t y = 0; y < height; ++y) bits[y * row + used - 1] &= uint8_t(0xFF << (8 - width % 8));
                s = PackBitsFromDIB(l.get());
            }
            original = Pixels(d);
            Bytes stream = HandleBytes(s);
            Bytes back;
            ASSERT_EQ(Unpack(width, height, bpp, stream, &back), 0) << bpp << " " << width;
            // Pixels beyond the Macintosh row (one-bit rows only) are not carried.
            size_t row = size_t(DIBRowBytes(bpp, width));
            size_t kept = std::min<size_t>(row, size_t(MacRowBytes(bpp, width)));
            for (int32_t y = 0; y < height; ++y)
                for (size_t x = 0; x < kept; ++x)
                    ASSERT_EQ(back[y * row + x], original[y * row + x]) << bpp << " " << width << " " << y << " " << x;
        }
    }
}

TEST_F(PackBitsTest, OutOfMemoryGivesNoStream) {
    DIBHandle d = MakeDIB(64, 64, 8, [](uint32_t i) { return uint8_t(i * 13); });
    HandleLock l(d);
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse() + 1000);
    EXPECT_EQ(PackBitsFromDIB(l.get()), 0u);
}

TEST_F(PackBitsTest, StreamGrowsPastItsFirstSize) {
    // Incompressible, far more than the 50000 bytes the stream starts with.
    std::mt19937 rng(5);
    DIBHandle d = MakeDIB(512, 342, 8, [&](uint32_t) { return uint8_t(rng()); });
    Handle s;
    {
        HandleLock l(d);
        s = PackBitsFromDIB(l.get());
    }
    ASSERT_NE(s, 0u);
    EXPECT_GT(GetHandlSize(s), 512u * 342u);
    Bytes back;
    ASSERT_EQ(Unpack(512, 342, 8, HandleBytes(s), &back), 0);
    EXPECT_EQ(back, Pixels(d));
}

}  // namespace
