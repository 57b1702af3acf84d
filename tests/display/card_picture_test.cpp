/*
 * Builds card records byte by byte and checks that the picture code turns them into DIBs and back
 * without changing a pixel. BuildRecord lays out a RecordSpec, Unpack hands the bytes to
 * UnpackCardPictureRecord, and MacRowsOf reads the resulting DIB back as top-down Macintosh rows
 * to compare with the source. Other tests feed in damaged records, or cover colour-table lookup
 * and replacement and the mask blocks. Offsets into a whole record are 96 more than offsets into a
 * picture block alone, and both kinds appear.
 */
#include <functional>
#include <random>

#include "display/card_picture.h"
#include "display/compression.h"
#include "picture_fixture.h"
#include "platform/byte_order.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Card records are built here from the stored layout, apart from the
// system's packer: head (96 bytes, host order), picture block, an object
// record that must survive edits, the end of the object list and the mark.
struct RecordSpec {
    // BuildRecord writes the fill fields only for the filled format; with another format the head
    // and tail members below are ignored.
    uint16_t format = kPictureFormatFilled;
    Bytes colorTable;
    // Format 2 fill fields.
    Bytes headValue = {0, 0, 0, 0};
    // Counts are in bytes, not in 4-byte units: 8 repeats the value twice, and 0 leaves the run
    // out.
    uint32_t headCount = 0;
    Bytes tailValue = {0, 0, 0, 0};
    uint32_t tailCount = 0;
    Bytes lzrw1;  // the LZRW1 block
};

// Placed right after the picture block, so a test can tell whether a change in the block's size
// moved what follows by the right amount.
const Bytes kObjectMarker = {0x30, 0, 0xDE, 0xAD, 0xBE, 0xEF};

// Lengths are computed from the real sizes, so a test that wants wrong ones patches the returned
// bytes. With a 16-entry table and 32 raw pixel bytes in the filled format, the data is 16 + 36
// bytes, the block 24 + 136 + 52 = 212 and the record 96 + 212 + 6 + 4 = 318.
Bytes BuildRecord(const RecordSpec& s) {
    Bytes data;
    if (s.format == kPictureFormatFilled) {
        // Head value at 0, its count at 4, tail value at 8, its count at 12. The values go in as
        // plain bytes, while the counts are in host order.
        Bytes fields(16);
        std::copy(s.headValue.begin(), s.headValue.end(), fields.begin());
        PutNative32(fields.data() + 4, s.headCount);
        std::copy(s.tailValue.begin(), s.tailValue.end(), fields.begin() + 8);
        PutNative32(fields.data() + 12, s.tailCount);
        data = fields;
    }
    data.insert(data.end(), s.lzrw1.begin(), s.lzrw1.end());
    // Only the data decides the pad, since the 24-byte head and a colour table of 8 + 8n bytes are
    // even. The pad byte counts in the block length.
    bool pad = data.size() & 1;
    Bytes block(24);
    PutNative16(block.data(), 8);
    PutNative16(block.data() + 2, s.format);
    PutNative16(block.data() + 10, pad ? kPictureFlagPad : 0);
    PutNative32(block.data() + 12, uint32_t(24 + s.colorTable.size() + data.size() + (pad ? 1 : 0)));
    PutNative32(block.data() + 16, uint32_t(s.colorTable.size()));
    block.insert(block.end(), s.colorTable.begin(), s.colorTable.end());
    block.insert(block.end(), data.begin(), data.end());
    if (pad) block.push_back(0);

    Bytes record(96);
    PutNative16(record.data(), 1);
    PutNative16(record.data() + 6, 1);
    record.insert(record.end(), block.begin(), block.end());
    record.insert(record.end(), kObjectMarker.begin(), kObjectMarker.end());
    record.insert(record.end(), {0, 0, 0xFA, 0xCE});
    PutNative32(record.data() + 2, uint32_t(record.size()));
    return record;
}

// Wraps raw bytes as an LZRW1 block whose first head byte, 1, marks the rest as an uncompressed
// copy, so a test knows exactly which bytes come out without running a compressor.
Bytes StoredLZRW1(const uint8_t* p, size_t n) {
    Bytes b = {1, 0, 0, 0};
    b.insert(b.end(), p, p + n);
    return b;
}

// A Macintosh colour table of n entries with 16-bit components.
Bytes MacColorTable(int n) {
    Bytes t(8 + 8 * n);
    // The table stores its highest index, not its count: 16 entries give 15.
    PutBE16(t.data() + 6, uint16_t(n - 1));
    for (int i = 0; i < n; ++i) {
        PutBE16(t.data() + 8 + 8 * i, uint16_t(i));
        // Multiplying by 0x0101 puts the 8-bit value in both bytes, so entry 255 gets 0xFFFF. Only
        // the first component is set; the other two stay 0.
        PutBE16(t.data() + 10 + 8 * i, uint16_t(i * 0x0101));
    }
    return t;
}

class CardPictureTest : public PictureTest {
protected:
    // Top-down Macintosh rows: pixel bytes given by f(x byte, y), row fill 0.
    static Bytes MacPicture(int bpp, int32_t width, int32_t height, std::function<uint8_t(int32_t, int32_t)> f) {
        size_t mac = size_t(MacRowBytes(bpp, width));
        // Bytes that hold pixels, rounded up: at 16 bits and width 13 that is 26 of the row's 32.
        // f is called for these bytes only.
        size_t used = (size_t(bpp) * size_t(width) + 7) / 8;
        Bytes p(mac * size_t(height), 0);
        for (int32_t y = 0; y < height; ++y)
            for (size_t x = 0; x < used; ++x) p[y * mac + x] = f(int32_t(x), y);
        return p;
    }
    // The picture's Macintosh rows read back out of a bottom-up DIB.
    static Bytes MacRowsOf(DIBHandle dib, int bpp, int32_t width, int32_t height) {
        HandleLock l(dib);
        const uint8_t* bits = DIBBits(l.get());
        size_t mac = size_t(MacRowBytes(bpp, width));
        size_t row = size_t(DIBRowBytes(bpp, width));
        // A Mac-row DIB (width a multiple of 16) keeps Macintosh rows.
        if (DIBSizeImage(l.get()) == mac * size_t(height)) row = mac;
        Bytes p(mac * size_t(height), 0);
        // A DIB's first stored row is the bottom one, so Macintosh row y lies at height - 1 - y.
        // The copy takes the shorter of the two row lengths: at 8 bits and width 20 that is 20 of
        // 32 bytes, and the other 12 stay 0.
        for (int32_t y = 0; y < height; ++y)
            std::copy(bits + size_t(height - 1 - y) * row, bits + size_t(height - 1 - y) * row + std::min(row, mac),
                      p.begin() + y * mac);
        return p;
    }
    // The result is 0 both for success and for a record that gives no picture, and -1 for a
    // damaged block, so a test must look at dib as well.
    static int Unpack(const Bytes& record, int32_t width, int32_t height, int depth, DIBHandle* dib) {
        return UnpackCardPictureRecord(record.data(), uint32_t(record.size()), width, height, depth, 1, dib);
    }
};

TEST_F(CardPictureTest, UnpacksBothFormatsAtEveryDepth) {
    std::mt19937 rng(1);
    for (int bpp : {1, 8, 16, 32}) {
        for (int32_t width : {16, 13, 40}) {
            const int32_t height = 6;
            // Uniform top and bottom bands around a noisy middle.
            Bytes pic = MacPicture(bpp, width, height, [&](int32_t x, int32_t y) {
                // Both bands repeat every 4 bytes, which is what a 4-byte fill value can express;
                // the noise between them makes misplaced bytes show.
                if (y == 0) return uint8_t(0x11 * ((x % 4) + 1));
                if (y == height - 1) return uint8_t(0x22 * ((x % 4) + 1));
                return uint8_t(rng());
            });
            size_t mac = size_t(MacRowBytes(bpp, width));
            for (uint16_t format : {kPictureFormatPlain, kPictureFormatFilled}) {
                RecordSpec s;
                s.format = format;
                s.colorTable = MacColorTable(bpp <= 8 ? 1 << bpp : 2);
                // Macintosh rows of 2 bytes, as at 1 bit and width 16, hold no whole 4-byte unit,
                // so both runs are empty there; width 40 has 6-byte rows and runs of 4.
                size_t head = 0, tail = 0;
                if (format == kPictureFormatFilled) {
                    // The first and last rows as fill runs, in whole 4-byte units.
                    head = mac / 4 * 4;
                    tail = mac / 4 * 4;
                    s.headValue.assign(pic.begin(), pic.begin() + 4);
                    s.tailValue.assign(pic.end() - 4, pic.end());
                    s.headCount = uint32_t(head);
                    s.tailCount = uint32_t(tail);
                    // The fills repeat their 4-byte value; make the picture say the same.
                    for (size_t i = 0; i < head; ++i) pic[i] = s.headValue[i % 4];
                    for (size_t j = 0; j < tail; ++j) pic[pic.size() - 1 - j] = s.tailValue[3 - j % 4];
                }
                s.lzrw1 = StoredLZRW1(pic.data() + head, pic.size() - head - tail);
                DIBHandle dib = 0;
                ASSERT_EQ(Unpack(BuildRecord(s), width, height, bpp, &dib), 0) << bpp << " " << width;
                ASSERT_NE(dib, 0u);
                // Columns past the bitmap row are row fill, dropped when read.
                Bytes expected = pic;
                // At 8 bits and width 40 the Macintosh row has 48 bytes and the DIB row 40, so the
                // last 8 bytes of a fill have no place in the DIB. MacRowsOf gives 0 for them, and
                // the expected rows must too.
                size_t kept = std::min(mac, size_t(DIBRowBytes(bpp, width)));
                for (int32_t y = 0; y < height; ++y)
                    std::fill(expected.begin() + y * mac + kept, expected.begin() + (y + 1) * mac, 0);
                EXPECT_EQ(MacRowsOf(dib, bpp, width, height), expected) << bpp << " " << width << " " << format;
                HandleLock l(dib);
                EXPECT_EQ(DIBBitCount(l.get()), bpp);
                EXPECT_EQ(DIBWidth(l.get()), width);
                EXPECT_EQ(DIBHeight(l.get()), height);
            }
        }
    }
}

// Sends the packer's own output through the unpacker, after checking the block's fields. The equal
// rows at the top and bottom give the packer runs to find.
TEST_F(CardPictureTest, PackedPictureComesBackByteForByte) {
    std::mt19937 rng(2);
    for (int bpp : {1, 8, 16, 32}) {
        for (int32_t width : {16, 13}) {
            const int32_t height = 9;
            Bytes pic = MacPicture(bpp, width, height, [&](int32_t x, int32_t y) {
                return y < 3 || y > 6 ? uint8_t(7) : uint8_t(rng() % 4 + x);
            });
            Bytes table = MacColorTable(16);
            Handle block =
                BuildCardPictureBlock(pic.data(), uint32_t(pic.size()), table.data(), uint32_t(table.size()));
            ASSERT_NE(block, 0u);
            Bytes b = HandleBytes(block);
            EXPECT_EQ(GetNative16(b.data()), kCardPictureType);
            EXPECT_EQ(GetNative16(b.data() + 2), kPictureFormatFilled);
            EXPECT_EQ(GetNative32(b.data() + 12), b.size());
            EXPECT_EQ(GetNative32(b.data() + 16), table.size());
            // The pad byte makes every block even.
            EXPECT_EQ(b.size() % 2, 0u);
            if (GetNative16(b.data() + 10) & kPictureFlagPad) { EXPECT_EQ(b.back(), 0); }
            EXPECT_TRUE(std::equal(table.begin(), table.end(), b.begin() + 24));
            EXPECT_GT(GetNative32(b.data() + 24 + table.size() + 4), 0u);  // a head run was found

            // The length at 2 stays 0 in this head and no object follows the block; the unpacker
            // gets the size as an argument.
            Bytes record(96);
            PutNative16(record.data() + 6, 1);
            record.insert(record.end(), b.begin(), b.end());
            record.insert(record.end(), {0, 0, 0xFA, 0xCE});
            DIBHandle dib = 0;
            ASSERT_EQ(Unpack(record, width, height, bpp, &dib), 0);
            EXPECT_EQ(MacRowsOf(dib, bpp, width, height), pic) << bpp << " " << width;
        }
    }
}

TEST_F(CardPictureTest, OneColourPictureIsAHeadRunAndAnEmptyBlock) {
    Bytes pic(size_t(MacRowBytes(8, 512)) * 342, 0x2A);
    Handle block = BuildCardPictureBlock(pic.data(), uint32_t(pic.size()), nullptr, 0);
    Bytes b = HandleBytes(block);
    // With no colour table, the block is its head, the 16 bytes of fill fields and the bare 4-byte
    // LZRW1 head: 44 bytes for 512 x 342 = 175104. The head run takes the whole picture, so
    // nothing may be left for the tail.
    ASSERT_EQ(b.size(), 24u + 16u + 4u);
    EXPECT_EQ(GetNative32(b.data() + 24 + 4), pic.size());
    EXPECT_EQ(GetNative32(b.data() + 24 + 12), 0u);
    Bytes record(96);
    record.insert(record.end(), b.begin(), b.end());
    DIBHandle dib = 0;
    ASSERT_EQ(Unpack(record, 512, 342, 8, &dib), 0);
    EXPECT_EQ(MacRowsOf(dib, 8, 512, 342), pic);
}

TEST_F(CardPictureTest, WidthOfWholeGroupsKeepsTheMacRowDIB) {
    // At 8 bits, width 16 fills its Macintosh row, and 2 rows make 32 bytes. Width 20 has 32-byte
    // Macintosh rows but 20-byte DIB rows, so its image is 40 bytes.
    for (int32_t width : {16, 20}) {
        RecordSpec s;
        size_t n = size_t(MacRowBytes(8, width)) * 2;
        Bytes pic(n, 3);
        s.lzrw1 = StoredLZRW1(pic.data(), n);
        DIBHandle dib = 0;
        ASSERT_EQ(Unpack(BuildRecord(s), width, 2, 8, &dib), 0);
        HandleLock l(dib);
        EXPECT_EQ(DIBSizeImage(l.get()), uint32_t(width == 16 ? 32 : 2 * DIBRowBytes(8, width)));
        // An index table at 8 bits.
        EXPECT_EQ(GetLE32(l.get() + 40 + 4 * 200), 200u);
    }
}

TEST_F(CardPictureTest, FillRunsKeepTheirStoredBytes) {
    // 16-bit pixels: the head value is two pixels as they lie in memory; the
    // tail run ends on the last 4 bytes of the image even when its count is
    // not a whole number of units of the image's start.
    RecordSpec s;
    // The four bytes differ, so a swap inside a pixel or between the two pixels would show.
    s.headValue = {0x7C, 0x00, 0x03, 0xE0};
    s.headCount = 8;
    s.tailValue = {0x00, 0x1F, 0x7F, 0xFF};
    s.tailCount = 12;
    const int32_t width = 16, height = 1;  // 32 bytes
    // 8 head bytes, 12 here and 12 in the tail make up the 32 of the row.
    Bytes middle(12, 0x55);
    s.lzrw1 = StoredLZRW1(middle.data(), middle.size());
    DIBHandle dib = 0;
    ASSERT_EQ(Unpack(BuildRecord(s), width, height, 16, &dib), 0);
    Bytes p = MacRowsOf(dib, 16, width, height);
    Bytes expected = {0x7C, 0x00, 0x03, 0xE0, 0x7C, 0x00, 0x03, 0xE0};
    expected.insert(expected.end(), middle.begin(), middle.end());
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), s.tailValue.begin(), s.tailValue.end());
    EXPECT_EQ(p, expected);
}

TEST_F(CardPictureTest, FillRunsOfAnyCountMatchBytewiseFill) {
    // The runs are written 16 bytes a move; byte by byte, the head repeats
    // its value from the image's start and the tail ends on its last byte.
    std::mt19937 rng(9);
    const int32_t width = 64, height = 2;  // 128 bytes at 8 bits
    // The counts lie on both sides of 16 and leave each remainder by 4, to reach partial moves and
    // partial units. The largest pair, 50 and 47, still leaves 31 middle bytes, where anything a
    // move writes past its run would show.
    for (uint32_t head : {0u, 1u, 3u, 4u, 15u, 16u, 17u, 33u, 50u})
        for (uint32_t tail : {0u, 2u, 5u, 16u, 19u, 31u, 47u}) {
            RecordSpec s;
            s.headValue = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
            s.tailValue = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
            s.headCount = head;
            s.tailCount = tail;
            Bytes middle(128 - head - tail);
            for (uint8_t& b : middle) b = uint8_t(rng());
            s.lzrw1 = StoredLZRW1(middle.data(), middle.size());
            DIBHandle dib = 0;
            ASSERT_EQ(Unpack(BuildRecord(s), width, height, 8, &dib), 0);
            Bytes expected(128);
            for (uint32_t i = 0; i < head; ++i) expected[i] = s.headValue[i & 3];
            std::copy(middle.begin(), middle.end(), expected.begin() + head);
            // The tail is counted from the image's end, so an incomplete unit sits at the run's
            // start: with a count of 5, bytes 124 to 127 hold the whole value and byte 123 its
            // last byte.
            for (uint32_t j = 0; j < tail; ++j) expected[127 - j] = s.tailValue[3 - (j & 3)];
            EXPECT_EQ(MacRowsOf(dib, 8, width, height), expected) << "head " << head << ", tail " << tail;
            DisposeHandle(dib);
        }
}

// These records give result 0 and no DIB, unlike the damaged ones in the next test. Starting dib
// at 7 proves that the call itself clears it.
TEST_F(CardPictureTest, RecordsWithoutAReadablePictureGiveNone) {
    DIBHandle dib = 7;
    Bytes shortRecord(100, 0);
    EXPECT_EQ(Unpack(shortRecord, 16, 2, 8, &dib), 0);
    EXPECT_EQ(dib, 0u);
    RecordSpec jpeg;
    jpeg.format = kPictureFormatJPEG;
    jpeg.lzrw1 = {0xFF, 0xD8};
    dib = 7;
    EXPECT_EQ(Unpack(BuildRecord(jpeg), 16, 2, 8, &dib), 0);
    EXPECT_EQ(dib, 0u);
}

TEST_F(CardPictureTest, DamagedBlocksFailWithoutAPicture) {
    const int32_t width = 16, height = 2;
    Bytes pic(32, 9);
    RecordSpec good;
    good.lzrw1 = StoredLZRW1(pic.data(), pic.size());
    good.colorTable = MacColorTable(4);

    // Patches one 32-bit field of a good record: 108 is the block length (96 + 12) and 112 the
    // colour-table length (96 + 16).
    auto withField = [&](uint32_t offset, uint32_t value) {
        Bytes r = BuildRecord(good);
        PutNative32(r.data() + offset, value);
        return r;
    };
    // Each run alone fits in the 32-byte picture, but 20 + 16 = 36 does not, so the counts have to
    // be checked together.
    RecordSpec overFill = good;
    overFill.headCount = 20;
    overFill.tailCount = 16;
    RecordSpec badCopy = good;
    // A leading 0 means compressed data, and the low control bit makes the first item a copy. With
    // no head run nothing has been written yet, so the copy would read from before the picture.
    badCopy.lzrw1 = {0, 0, 0, 0, 0x01, 0x00, 0x00, 0x05};
    RecordSpec tooMuch = good;
    Bytes longer(40, 1);
    tooMuch.lzrw1 = StoredLZRW1(longer.data(), longer.size());
    RecordSpec noFields = good;
    noFields.format = kPictureFormatPlain;
    Bytes noFieldsRecord = BuildRecord(noFields);
    // The plain record has no fill fields. Relabelled as filled, with a block length that leaves 8
    // bytes after the table, it has no room for the 16 they need, though the record itself goes on
    // further.
    PutNative16(noFieldsRecord.data() + 98, kPictureFormatFilled);
    PutNative32(noFieldsRecord.data() + 108, 24 + uint32_t(good.colorTable.size()) + 8);

    Bytes cut = BuildRecord(good);
    // Ends the record inside the block length, which takes bytes 108 to 111.
    cut.resize(110);
    struct Case {
        const char* name;
        Bytes record;
    };
    // In the wrapping case 24 + 0xFFFFFFF0 comes to 8 in 32 bits, so comparing that sum with the
    // block length would let the false table length through.
    const Case cases[] = {
        {"head cut off by the record", cut},
        {"block length past the record", withField(108, 100000)},
        {"block length shorter than its head", withField(108, 10)},
        {"colour table past the block", withField(112, 5000)},
        {"colour-table length wrapping the sum", withField(112, 0xFFFFFFF0u)},
        {"fill runs longer than the picture", BuildRecord(overFill)},
        {"fill fields missing", noFieldsRecord},
        {"copy before the picture start", BuildRecord(badCopy)},
        {"more picture than the card holds", BuildRecord(tooMuch)},
    };
    for (const Case& c : cases) {
        DIBHandle dib = 7;
        // The records are plain byte vectors, so a higher count afterwards would mean that the
        // failed call left a handle behind.
        uint32_t before = HandleCount();
        EXPECT_EQ(Unpack(c.record, width, height, 8, &dib), -1) << c.name;
        EXPECT_EQ(dib, 0u) << c.name;
        EXPECT_EQ(HandleCount(), before) << c.name;
    }
}

TEST_F(CardPictureTest, ColourTableMustHoldItsEntries) {
    RecordSpec s;
    s.colorTable = MacColorTable(16);
    Bytes pic(32, 0);
    s.lzrw1 = StoredLZRW1(pic.data(), pic.size());
    Bytes r = BuildRecord(s);
    uint32_t length = 0;
    EXPECT_EQ(CardColorTable(r.data(), uint32_t(r.size()), &length), r.data() + 120);
    EXPECT_EQ(length, 8u + 16u * 8u);
    // 17 entries need 8 + 17 * 8 = 144 bytes and the table has 136, so its last entry would lie in
    // the picture data.
    PutBE16(r.data() + 120 + 6, 16);  // 17 entries claimed in the room of 16
    EXPECT_EQ(CardColorTable(r.data(), uint32_t(r.size()), &length), nullptr);
    EXPECT_EQ(length, 0u);
}

TEST_F(CardPictureTest, ReplacingTheColourTableKeepsTheRecordWhole) {
    const int32_t width = 16, height = 2;
    Bytes pic(32);
    for (int i = 0; i < 32; ++i) pic[i] = uint8_t(i);
    RecordSpec s;
    s.colorTable = MacColorTable(16);
    s.lzrw1 = StoredLZRW1(pic.data(), pic.size());
    // From the first table's 136 bytes these grow it to 2056, shrink it to 24 and keep its size,
    // so what follows moves up, down and not at all.
    for (int entries : {256, 2, 16}) {
        Handle card = Make(BuildRecord(s));
        Bytes table = MacColorTable(entries);
        ASSERT_EQ(ReplaceCardColorTable(card, table.data(), uint32_t(table.size())), 0);
        Bytes r = HandleBytes(card);
        EXPECT_EQ(GetNative32(r.data() + 2), r.size());
        EXPECT_EQ(GetNative32(r.data() + 112), table.size());
        uint32_t block = GetNative32(r.data() + 108);
        EXPECT_TRUE(std::equal(table.begin(), table.end(), r.begin() + 120));
        // The object record still follows the block.
        EXPECT_TRUE(std::equal(kObjectMarker.begin(), kObjectMarker.end(), r.begin() + 96 + block));
        DIBHandle dib = 0;
        ASSERT_EQ(Unpack(r, width, height, 8, &dib), 0);
        EXPECT_EQ(MacRowsOf(dib, 8, width, height), pic);
    }
    // Too short for a block head, so the call must fail and leave the size as it was.
    Handle tiny = Make(Bytes(100, 0));
    Bytes table = MacColorTable(256);
    EXPECT_EQ(ReplaceCardColorTable(tiny, table.data(), uint32_t(table.size())), -1);
    EXPECT_EQ(GetHandlSize(tiny), 100u);
}

TEST_F(CardPictureTest, MaskBlocks) {
    // Mask rows are padded to 32 bits, not to the 16-pixel groups of pictures. A block is a
    // 24-byte head, the rows and one more byte: 24 + 3 * 8 + 1 = 49 for 33 x 3.
    EXPECT_EQ(MaskRowBytes(1), 4u);
    EXPECT_EQ(MaskRowBytes(32), 4u);
    EXPECT_EQ(MaskRowBytes(33), 8u);
    EXPECT_EQ(MaskBlockSize(33, 3), 24u + 24u + 1u);
    EXPECT_EQ(MaskBlockSize(-1, 3), 0u);

    // A 10 x 2 mask: row 0 has pixels 0 and 9, row 1 pixel 3.
    Bytes rows = {0x80, 0x40, 0, 0, 0x10, 0, 0, 0};
    // Pixels count from the high bit of each byte: 0x40 in the second byte is pixel 8 + 1 = 9.
    Handle m = BuildMaskBlock(rows.data(), 10, 2, 5, 6);
    Bytes b = HandleBytes(m);
    ASSERT_EQ(b.size(), MaskBlockSize(10, 2));
    EXPECT_TRUE(MaskBlockIsWhole(b.data(), b.size()));
    EXPECT_FALSE(MaskBlockIsWhole(b.data(), 24 + 7));
    EXPECT_EQ(GetNative16(b.data() + 4), 5);
    EXPECT_EQ(GetNative16(b.data() + 6), 6);
    EXPECT_EQ(b.back(), 0);
    struct Probe {
        int32_t x, y;
        int set;
    };
    // x = 10 falls in the row's padding, which exists in memory but is not part of the mask;
    // positions off the mask read as 0.
    const Probe probes[] = {{0, 0, 1}, {9, 0, 1}, {1, 0, 0}, {3, 1, 1}, {10, 0, 0}, {0, 2, 0}, {-1, 0, 0}};
    for (const Probe& p : probes) EXPECT_EQ(MaskBlockPixel(b.data(), p.x, p.y), p.set) << p.x << "," << p.y;

    Handle empty = BuildMaskBlock(nullptr, 8, 0, 0, 0);
    Bytes e = HandleBytes(empty);
    EXPECT_EQ(e.size(), 25u);
    EXPECT_TRUE(MaskBlockIsWhole(e.data(), e.size()));
    EXPECT_EQ(MaskBlockPixel(e.data(), 0, 0), 0);
    Bytes negative = e;
    // 0xFFFF is -1 in a signed 16-bit field; the block must be refused although its byte count has
    // not changed.
    PutNative16(negative.data() + 2, 0xFFFF);
    EXPECT_FALSE(MaskBlockIsWhole(negative.data(), negative.size()));
}

}  // namespace
