/*
 * Checks the bitmap routines on packed blocks held in memory: a header, then a colour table of
 * 4-byte entries, then rows padded to 4 bytes. The counting and validity tests poke header fields
 * at raw offsets, while the others build a bitmap through a handle and change it in place. Bytes
 * behind a handle are reached through the pointer of a HandleLock, and results are compared after
 * that lock's scope ends, on copies. Pixel fills are mostly chosen so that a byte's value tells
 * its starting row or index, which makes any move or mapping readable from the result.
 */
#include <random>

#include "display/dib.h"
#include "platform/byte_order.h"
#include "picture_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DIBTest : public PictureTest {};

// Fills in just the header size, bit depth and colour count. Width and height stay zero, so the
// result suits the counting functions but not ones that measure pixels.
Bytes InfoHeader(int bpp, uint32_t clrUsed) {
    Bytes h(40, 0);
    PutLE32(h.data(), 40);
    PutLE16(h.data() + 14, uint16_t(bpp));
    PutLE32(h.data() + 32, clrUsed);
    return h;
}

TEST_F(DIBTest, ColourCounts) {
    struct Case {
        int bpp;
        uint32_t clrUsed;
        uint32_t numColors;
        uint32_t infoColors;
    };
    const Case cases[] = {
        {1, 0, 2, 2},
        {4, 0, 16, 16},
        {8, 0, 256, 256},
        {8, 20, 20, 20},
        {16, 0, 0, 0},
        {24, 0, 0, 0},
        // Only the low 16 bits count for the info-header form.
        {8, 0x10005, 0x10005, 5},
    };
    for (const Case& c : cases) {
        Bytes h = InfoHeader(c.bpp, c.clrUsed);
        EXPECT_EQ(DIBNumColors(h.data()), c.numColors) << c.bpp << " " << c.clrUsed;
        EXPECT_EQ(InfoHeaderNumColors(h.data()), c.infoColors) << c.bpp << " " << c.clrUsed;
        EXPECT_EQ(InfoHeaderColorBytes(h.data()), 4 * c.infoColors);
    }
    // A 12-byte core header keeps its bit count at offset 10.
    Bytes core(12, 0);
    PutLE32(core.data(), 12);
    for (auto [bpp, n] : {std::pair{1, 2u}, {4, 16u}, {8, 256u}, {24, 0u}}) {
        PutLE16(core.data() + 10, uint16_t(bpp));
        EXPECT_EQ(DIBNumColors(core.data()), n) << bpp;
    }
    // 4 bytes of header plus 256 entries of 4 bytes.
    EXPECT_EQ(LogPaletteSize(256), 1028u);
}

TEST_F(DIBTest, NewDIBLayout) {
    struct Case {
        int bpp;
        int32_t width, height;
        uint32_t table, row;
    };
    // The table column is entries times 4, and the row column is the bit width rounded up to 32
    // bits. For 1 bit and width 33, that is 2 * 4 = 8 table bytes, and 33 bits need two 32-bit
    // units, so 8 bytes a row.
    const Case cases[] = {
        {1, 33, 3, 8, 8}, {4, 3, 2, 64, 4}, {8, 5, 2, 1024, 8}, {16, 3, 2, 0, 8}, {24, 1, 2, 0, 4}, {32, 7, 3, 0, 28},
    };
    for (const Case& c : cases) {
        win::RECT r{0, 0, c.width, c.height};
        DIBHandle d = NewDIB(&r, c.bpp);
        ASSERT_NE(d, 0u);
        uint32_t image = c.row * uint32_t(c.height);
        // The handle is expected to be 4 bytes larger than header, table and pixels together. The
        // first case gives 40 + 8 + 24 + 4 = 76.
        EXPECT_EQ(GetHandlSize(d), 40 + c.table + image + 4) << c.bpp;
        HandleLock l(d);
        const uint8_t* p = l.get();
        EXPECT_EQ(DIBRowBytes(c.bpp, c.width), int32_t(c.row));
        EXPECT_EQ(DIBImageSize(p), image);
        EXPECT_EQ(DIBSizeImage(p), image);
        EXPECT_EQ(DIBBits(p), p + 40 + c.table);
        EXPECT_EQ(GetLE16(p + 12), 1);
        EXPECT_TRUE(DIBIsWhole(p, GetHandlSize(d)));
        // Taking off 5 uses up the 4 spare bytes and one pixel byte, so this is the largest size
        // that must be refused.
        EXPECT_FALSE(DIBIsWhole(p, GetHandlSize(d) - 5));
    }
    win::RECT bad{0, 0, 0, 10};
    EXPECT_EQ(NewDIB(&bad, 8), 0u);
    win::RECT odd{0, 0, 10, 10};
    EXPECT_EQ(NewDIB(&odd, 12), 0u);
    // 131068 bytes a row times 32767 rows is 4294705156, which still fits in 32 unsigned bits, so
    // a check for wraparound alone would not refuse it.
    win::RECT huge{0, 0, 32767, 32767};
    EXPECT_EQ(NewDIB(&huge, 32), 0u);
}

TEST_F(DIBTest, DIBIsWholeRefusesForeignHeaders) {
    win::RECT r{0, 0, 4, 4};
    DIBHandle d = NewDIB(&r, 8);
    Bytes good = HandleBytes(d);
    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t value;
        int width;  // 2 or 4 bytes
    };
    const Case cases[] = {
        {"core header", 0, 12, 4},
        {"negative width", 4, 0xFFFFFFFF, 4},
        {"zero height", 8, 0, 4},
        {"12 bits", 14, 12, 2},
        {"compressed", 16, 1, 4},
        {"huge table", 32, 100000, 4},
        {"table past the block", 32, 255, 4},
    };
    // Each case spoils one field in a fresh copy of a valid block, so a refusal can be traced to
    // that field.
    for (const Case& c : cases) {
        Bytes b = good;
        if (c.width == 4)
            PutLE32(b.data() + c.offset, c.value);
        else
            PutLE16(b.data() + c.offset, uint16_t(c.value));
        // 255 entries end at byte 1060, and cutting the block to 1070 leaves 10 bytes for 16 bytes
        // of pixels. Without the cut, the shorter table would still leave room for them.
        if (std::string(c.name) == "table past the block") b.resize(40 + 255 * 4 + 10);
        EXPECT_FALSE(DIBIsWhole(b.data(), b.size())) << c.name;
    }
}

TEST_F(DIBTest, FlipReversesRows) {
    // One row has nothing to swap, two rows make a single pair, and five leave a middle row that
    // must stay in place.
    for (int32_t height : {1, 2, 5}) {
        DIBHandle d = MakeDIB(4, height, 8, [](uint32_t i) { return uint8_t(i / 4); });
        {
            HandleLock l(d);
            FlipDIB(l.get());
        }
        Bytes p = Pixels(d);
        for (int32_t y = 0; y < height; ++y) EXPECT_EQ(p[y * 4], height - 1 - y);
    }
}

TEST_F(DIBTest, FlipAndRemapMapsEveryRowOnce) {
    uint8_t map[256];
    // Adding 100 exposes a wrong number of mappings: the middle row's 1 must become 101, where no
    // mapping leaves 1 and a double one gives 201.
    for (int i = 0; i < 256; ++i) map[i] = uint8_t(i + 100);
    DIBHandle d = MakeDIB(4, 3, 8, [](uint32_t i) { return uint8_t(i / 4); });
    {
        HandleLock l(d);
        FlipDIBAndRemapWith(l.get(), map);
    }
    Bytes p = Pixels(d);
    EXPECT_EQ(p[0], 102);
    EXPECT_EQ(p[4], 101);  // the middle row, mapped once
    EXPECT_EQ(p[8], 100);
}

// Rows of every depth, narrow and far longer than the swap's block, against
// a plain reversal of the rows (mapped byte by byte for the remap).
TEST_F(DIBTest, FlipsMatchAPlainRowReversal) {
    // The fixed seed repeats the same bitmaps on every run. Adding or reordering draws changes all
    // the later rounds.
    std::mt19937 rng(7);
    uint8_t map[256];
    for (uint8_t& m : map) m = uint8_t(rng());
    for (int round = 0; round < 120; ++round) {
        const int depths[] = {1, 4, 8, 16, 24, 32};
        int bpp = depths[rng() % 6];
        int32_t width = 1 + int32_t(rng() % 700), height = 1 + int32_t(rng() % 7);
        // The map works on whole bytes, which are colour indexes only at 8 bits. The second draw
        // happens only at that depth.
        bool remap = bpp == 8 && rng() % 2;
        DIBHandle d = MakeDIB(width, height, bpp, [&](uint32_t) { return uint8_t(rng()); });
        Bytes before, after;
        // The row length includes padding, so the comparison also demands that padding bytes move,
        // and are mapped, with their row.
        size_t row = size_t(DIBRowBytes(bpp, width));
        {
            HandleLock l(d);
            before.assign(DIBBits(l.get()), DIBBits(l.get()) + DIBImageSize(l.get()));
            if (remap)
                FlipDIBAndRemapWith(l.get(), map);
            else
                FlipDIB(l.get());
            after.assign(DIBBits(l.get()), DIBBits(l.get()) + DIBImageSize(l.get()));
        }
        Bytes expected(before.size());
        for (int32_t y = 0; y < height; ++y)
            for (size_t i = 0; i < row; ++i) {
                uint8_t b = before[size_t(height - 1 - y) * row + i];
                expected[size_t(y) * row + i] = remap ? map[b] : b;
            }
        ASSERT_EQ(after, expected) << bpp << " bits, " << width << " x " << height;
        DisposeHandle(d);
    }
}

TEST_F(DIBTest, AvoidStaticColorsNeverLeavesAStaticEntry) {
    DIBHandle d = MakeDIB(16, 16, 8, [](uint32_t i) { return uint8_t(i); });
    {
        HandleLock l(d);
        uint8_t* table = l.get() + 40;
        // The first byte differs in every entry, so no two colours match until the twin is made
        // below.
        for (int i = 0; i < 256; ++i) {
            table[4 * i] = uint8_t(i);
            table[4 * i + 1] = uint8_t(255 - i);
            table[4 * i + 2] = uint8_t(i * 3);
        }
        // Entry 250 has an exact twin at 100.
        for (int c = 0; c < 3; ++c) table[4 * 250 + c] = table[4 * 100 + c];
        AvoidStaticColors(l.get());
    }
    Bytes p = Pixels(d);
    // Pixel i started with index i, so p[i] shows where that index went. Indexes 0 to 9 and 246 to
    // 255 must move into 10 to 245, and the rest must stay put.
    for (int i = 0; i < 256; ++i) {
        EXPECT_TRUE(p[i] >= 10 && p[i] <= 245) << i << " -> " << int(p[i]);
        if (i >= 10 && i <= 245) { EXPECT_EQ(p[i], i); }
    }
    EXPECT_EQ(p[250], 100);
}

TEST_F(DIBTest, DitherSpreadsTheErrorAndTakesTheTable) {
    // Mid grey dithered to black (entry 0) and white (every other entry).
    DIBHandle d = MakeDIB(32, 32, 8, [](uint32_t) { return 0; });
    // Every entry but 0 is white, so any nonzero index in the result counts as a white pixel.
    Bytes target(1024, 255);
    for (int i = 0; i < 256; ++i) target[4 * i + 3] = 0;
    target[0] = target[1] = target[2] = 0;
    {
        HandleLock l(d);
        uint8_t* table = l.get() + 40;
        table[0] = table[1] = table[2] = 128;
        DitherToPalette(l.get(), target.data());
        EXPECT_TRUE(std::equal(target.begin(), target.end(), table));
    }
    Bytes p = Pixels(d);
    int white = 0;
    for (uint8_t v : p) white += v != 0;
    // Grey 128 of 255 should turn about half of the 1024 pixels white, and the bounds allow 308 to
    // 715. Picking the nearest colour without carrying the error would give all 1024 pixels the
    // same colour and fail one of the two checks.
    EXPECT_GT(white, 1024 * 3 / 10);
    EXPECT_LT(white, 1024 * 7 / 10);
}

}  // namespace
