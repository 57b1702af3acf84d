/*
 * Checks the conversion between Macintosh rows and 32-bit-aligned DIB rows, and the LZRW1
 * compression of DIBs row by row. CompressDIBRows turns a DIB into a stream with one block for
 * each row, and DecompressDIBRows writes such a stream into a DIB that the caller has already
 * made. The stream holds nothing but row blocks, so width, height and depth have to come from that
 * target DIB.
 */
#include <random>

#include "display/compression.h"
#include "display/lzrw1.h"
#include "picture_fixture.h"
#include "platform/byte_order.h"

namespace {

using Bytes = std::vector<uint8_t>;

class RowBlockTest : public PictureTest {};

TEST_F(RowBlockTest, MacRowDIBSizes) {
    struct Case {
        int bpp;
        int32_t width;
        int32_t macRow;
        int32_t dibRow;
    };
    // Whole 16-pixel groups against 32-bit-aligned rows.
    const Case cases[] = {
        {1, 1, 2, 4},    {1, 16, 2, 4},      {1, 17, 4, 4},   {1, 33, 6, 8},  {8, 1, 16, 4},   {8, 16, 16, 16},
        {8, 17, 32, 20}, {8, 512, 512, 512}, {16, 5, 32, 12}, {24, 1, 48, 4}, {32, 3, 64, 12}, {32, 512, 2048, 2048},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacRowBytes(c.bpp, c.width), c.macRow) << c.bpp << " " << c.width;
        EXPECT_EQ(DIBRowBytes(c.bpp, c.width), c.dibRow) << c.bpp << " " << c.width;
        win::RECT r{0, 0, c.width, 3};
        DIBHandle m = NewMacRowDIB(&r, c.bpp);
        ASSERT_NE(m, 0u);
        HandleLock l(m);
        EXPECT_EQ(DIBSizeImage(l.get()), uint32_t(c.macRow * 3));
        // A colour table has 4 bytes an entry: 1024 in all at 8 bits, 8 at 1 bit. At 8 bits and
        // width 17 the handle is then 40 + 1024 + 96 + 4 = 1164 bytes.
        uint32_t table = c.bpp <= 8 ? 4u << c.bpp : 0u;
        EXPECT_EQ(GetHandlSize(m), 40 + table + uint32_t(c.macRow * 3) + 4);
    }
}

TEST_F(RowBlockTest, MacRowsToBitmapRowsAndBack) {
    // 8 bits, width 20: Macintosh rows of 32 bytes, bitmap rows of 20.
    win::RECT r{0, 0, 20, 2};
    DIBHandle m = NewMacRowDIB(&r, 8);
    {
        HandleLock l(m);
        uint8_t* bits = DIBBits(l.get());
        // Each byte is its own offset, so the second row starts with 32, and the values 20 to 31
        // and 52 to 63 lie in row fill.
        for (int i = 0; i < 64; ++i) bits[i] = uint8_t(i);
        PutLE32(l.get() + 40 + 4 * 7, 0x00123456);  // a colour table entry
    }
    DIBHandle d;
    {
        HandleLock l(m);
        d = MacRowDIBToDIB(l.get());
    }
    ASSERT_NE(d, 0u);
    Bytes pixels = Pixels(d);
    ASSERT_EQ(pixels.size(), 40u);
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(pixels[x], x);
        EXPECT_EQ(pixels[20 + x], 32 + x);
    }
    {
        HandleLock l(d);
        EXPECT_EQ(GetLE32(l.get() + 40 + 4 * 7), 0x00123456u);
    }
    DIBHandle back;
    {
        HandleLock l(d);
        back = DIBToMacRowDIB(l.get());
    }
    Bytes mac(Bytes(64, 0));
    {
        HandleLock l(back);
        const uint8_t* bits = DIBBits(l.get());
        mac.assign(bits, bits + 64);
    }
    // The 12 fill bytes of each row were dropped on the way to the DIB, so they come back as 0 and
    // not as their old values.
    for (int x = 0; x < 32; ++x) {
        EXPECT_EQ(mac[x], x < 20 ? x : 0);
        EXPECT_EQ(mac[32 + x], x < 20 ? 32 + x : 0);
    }
}

TEST_F(RowBlockTest, RoundTripsAtEveryStoredDepth) {
    std::mt19937 rng(9);
    for (int bpp : {8, 16, 24, 32}) {
        for (int32_t width : {1, 15, 16, 17, 100}) {
            int32_t height = 4;
            // Runs of equal bytes broken by a random one at each seventh place give the compressor
            // both repeats to copy and bytes to store as they are.
            DIBHandle d = MakeDIB(width, height, bpp, [&](uint32_t i) { return uint8_t(i % 7 == 0 ? rng() : i / 5); });
            Handle rows;
            {
                HandleLock l(d);
                rows = CompressDIBRows(l.get());
            }
            ASSERT_NE(rows, 0u);
            Bytes stream = HandleBytes(rows);
            // Each block's length in its head bytes 2-3 walks the stream exactly.
            size_t at = 0;
            // The length counts the 4-byte head too, so adding it lands on the next block; after
            // the last row no bytes may be left over.
            for (int y = 0; y < height; ++y) {
                ASSERT_LE(at + 4, stream.size());
                at += GetBE16(stream.data() + at + 2);
            }
            EXPECT_EQ(at, stream.size());
            win::RECT r{0, 0, width, height};
            DIBHandle back = NewDIB(&r, bpp);
            {
                HandleLock l(back);
                ASSERT_EQ(DecompressDIBRows(l.get(), stream.data(), stream.size()), 0);
            }
            EXPECT_EQ(Pixels(back), Pixels(d)) << bpp << " " << width;
        }
    }
}

TEST_F(RowBlockTest, DamagedRowBlocksFail) {
    DIBHandle d = MakeDIB(16, 2, 8, [](uint32_t i) { return uint8_t(i); });
    Handle rows;
    {
        HandleLock l(d);
        rows = CompressDIBRows(l.get());
    }
    const Bytes good = HandleBytes(rows);
    struct Case {
        const char* name;
        Bytes stream;
    };
    // badItem gives its true length, 9, but its first item is a copy, and nothing comes before it
    // in the row.
    Bytes zeroLength = good, overLong = good, negative = good, badItem = {0, 0, 0, 9, 0x01, 0x00, 0x00, 0x05, 0};
    PutBE16(zeroLength.data() + 2, 0);
    PutBE16(overLong.data() + 2, uint16_t(good.size() + 1));
    // 0x8004 is negative as a signed 16-bit number and 32772 as an unsigned one, too long for this
    // stream either way.
    PutBE16(negative.data() + 2, 0x8004);
    const Case cases[] = {
        {"truncated", Bytes(good.begin(), good.end() - 1)},
        {"one row only", Bytes(good.begin(), good.begin() + GetBE16(good.data() + 2))},
        {"block length 0", zeroLength},
        {"block length past the stream", overLong},
        {"negative block length", negative},
        {"copy before the row start", badItem},
    };
    for (const Case& c : cases) {
        win::RECT r{0, 0, 16, 2};
        DIBHandle back = NewDIB(&r, 8);
        HandleLock l(back);
        EXPECT_EQ(DecompressDIBRows(l.get(), c.stream.data(), c.stream.size()), -1) << c.name;
    }
}

TEST_F(RowBlockTest, ShortBlockLeavesZeroNotTheRowBefore) {
    // Row 1 is a whole stored block; row 2 a block of only 3 bytes.
    Bytes stream = {1, 0, 0, 20};
    for (int i = 0; i < 16; ++i) stream.push_back(0xAB);
    // Lengths include the head: 4 + 16 = 20 for the full row and 4 + 3 = 7 for this one, which is
    // accepted and not reported as damage.
    stream.insert(stream.end(), {1, 0, 0, 7, 1, 2, 3});
    win::RECT r{0, 0, 16, 2};
    DIBHandle back = NewDIB(&r, 8);
    {
        HandleLock l(back);
        ASSERT_EQ(DecompressDIBRows(l.get(), stream.data(), stream.size()), 0);
    }
    Bytes pixels = Pixels(back);
    EXPECT_EQ(pixels[16], 1);
    EXPECT_EQ(pixels[18], 3);
    // A row buffer still holding the first row would leave 0xAB here.
    EXPECT_EQ(pixels[19], 0);
    EXPECT_EQ(pixels[31], 0);
}

TEST_F(RowBlockTest, OutOfMemoryGivesNoRows) {
    DIBHandle d = MakeDIB(256, 64, 8, [](uint32_t i) { return uint8_t(i * 31); });
    HandleLock l(d);
    // The limit is set once the DIB exists, so 20000 bytes are what remains for the compressor.
    // Multiplying by the odd 31 gives 256 different bytes in a row, which leaves no repeats to
    // copy within it.
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse() + 20000);
    EXPECT_EQ(CompressDIBRows(l.get()), 0u);
}

}  // namespace
