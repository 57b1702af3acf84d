// Card pictures converted at stack open on the headless display: deep
// pictures reduced to the card's colours for an 8-bit display, 4-bit ones
// widened to 8 bits, JPEG pictures decoded.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/card_picture.h"
#include "display/dib.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/picture_conversion.h"
#include "host/jpeg_image_desc.h"
#include "host/player_startup.h"
#include "picture_fixture.h"
#include "platform/byte_order.h"
#include "platform/imagelib/imagelib.h"
#include "platform/win/drawing/gdi.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds card records in memory, converts their pictures with ConvertCardPicture and reads the
// result back through UnpackCardPictureAt to compare pixels. PackedCard and JPEGBlock make the
// picture block, CardAround wraps it in a record and puts it in the card list, and the tests then
// look at the stored fields or the unpacked DIB. SetUp starts each test at 8 bits; tests for a
// deep display change the depth before converting. The width of 16 divides evenly into four colour
// bands.
constexpr int kWidth = 16, kHeight = 3;
// The order matters: the 4-bit tests store the index into this table as the pixel value, and
// kNear[i] is closest to kColours[i].
const std::vector<win::COLORREF> kColours = {win::RGB(255, 255, 255), win::RGB(255, 0, 0), win::RGB(0, 255, 0),
                                             win::RGB(0, 0, 255)};
// Near the card colours, none of them exactly.
const std::vector<win::COLORREF> kNear = {win::RGB(252, 254, 253), win::RGB(240, 9, 4), win::RGB(6, 244, 10),
                                          win::RGB(3, 8, 236)};

// Numbers in the record and block heads are in native byte order, unlike the JPEG description's
// length, which is big-endian.
class PictureConversionTest : public PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        win::SetDisplayDepth(8);
        gCardRect = win::RECT{0, 0, kWidth, kHeight};
    }
    // A card of its own background, stored at width x height and depth,
    // around a whole picture block.
    static Handle CardAround(const Bytes& block, int width, int height, int depth) {
        // The head is 96 bytes, with the depth at 18, width at 20 and height at 22; the picture
        // block follows directly, then four closing bytes.
        Bytes record(96, 0);
        PutNative16(record.data(), 1);
        PutNative16(record.data() + 6, 1);
        PutNative16(record.data() + 18, uint16_t(depth));
        PutNative16(record.data() + 20, uint16_t(width));
        PutNative16(record.data() + 22, uint16_t(height));
        record.insert(record.end(), block.begin(), block.end());
        record.insert(record.end(), {0, 0, 0xFA, 0xCE});
        // The length at offset 2 counts the whole record, so it is written after the last bytes
        // are appended.
        PutNative32(record.data() + 2, uint32_t(record.size()));
        Handle card = Make(record);
        InsertCard(card, 0);
        return card;
    }
    static Handle PackedCard(const Bytes& macRows, int width, int height, int depth) {
        Bytes table = MacTable(kColours);
        Handle block =
            BuildCardPictureBlock(macRows.data(), uint32_t(macRows.size()), table.data(), uint32_t(table.size()));
        Bytes bytes = HandleBytes(block);
        DisposeHandle(block);
        return CardAround(bytes, width, height, depth);
    }
    // A format 3 block: head, the card colours, image description, JPEG.
    static Bytes JPEGBlock(const Bytes& jpeg, uint32_t descriptionLength = kJPEGImageDescSize) {
        Bytes table = MacTable(kColours);
        // In this 24-byte head, offset 2 holds the format, 10 the flags, 12 the block length and
        // 16 the length of the colour table.
        Bytes block(24, 0);
        PutNative16(block.data(), 8);
        PutNative16(block.data() + 2, kPictureFormatJPEG);
        PutNative32(block.data() + 16, uint32_t(table.size()));
        block.insert(block.end(), table.begin(), table.end());
        Bytes description(kJPEGImageDescSize);
        MakeJPEGImageDesc(description.data(), kWidth, kHeight, 32);
        // This replaces the length written in the description and not the number of bytes stored,
        // which lets a test claim a false length.
        PutBE32(description.data(), descriptionLength);
        block.insert(block.end(), description.begin(), description.end());
        block.insert(block.end(), jpeg.begin(), jpeg.end());
        // An odd block gets a zero byte and the pad flag. This comes before the length at 12 is
        // written, so that the length counts the pad.
        if (block.size() % 2) {
            block.push_back(0);
            PutNative16(block.data() + 10, kPictureFlagPad);
        }
        PutNative32(block.data() + 12, uint32_t(block.size()));
        return block;
    }
    // JPEG bytes of a picture whose left half is red and right half blue.
    static Bytes RedBlueJPEG() {
        imagelib::ImageDes image;
        EXPECT_EQ(imagelib::allocimage(&image, kWidth, kHeight, 24), imagelib::IMG_OK);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = image.pixels + image.rowBytes * size_t(y) + 3 * size_t(x);
                // Pixels are stored blue, green, red, so p[0] is blue and p[2] red: columns 0 to 7
                // are red, 8 to 15 blue.
                p[0] = x < kWidth / 2 ? 0 : 255;
                p[2] = x < kWidth / 2 ? 255 : 0;
            }
        win::HGLOBAL out = 0;
        EXPECT_EQ(imagelib::savejpgtobuffer(&out, &image, 90), imagelib::IMG_OK);
        imagelib::freeimage(&image);
        auto* p = static_cast<uint8_t*>(win::GlobalLock(out));
        Bytes bytes(p, p + win::GlobalSize(out));
        win::GlobalUnlock(out);
        win::GlobalFree(out);
        return bytes;
    }
    // A failed unpack is reported here without stopping the test, so callers still assert that the
    // handle is not 0.
    static DIBHandle Unpacked(Handle card, int depth, int width = kWidth, int height = kHeight) {
        DIBHandle dib = 0;
        EXPECT_EQ(UnpackCardPictureAt(card, &dib, width, height, depth), 0);
        return dib;
    }
    static int StoredDepth(Handle card) {
        HandleLock l(card);
        return GetNative16(l.get() + 18);
    }
    static uint32_t StoredTableLength(Handle card) {
        HandleLock l(card);
        return GetNative32(l.get() + kCardPictureOffset + 16);
    }
    // The squared distance from a colour to the nearest entry of the
    // 8-bit DIB's colour table.
    static int NearestDistance(DIBHandle dib, win::COLORREF c) {
        HandleLock l(dib);
        int best = 1 << 30;
        for (int i = 0; i < 256; ++i) {
            // The table follows the 40-byte header, four bytes an entry in the order blue, green,
            // red, so entry 1 is at byte 44.
            const uint8_t* e = l.get() + 40 + 4 * i;
            int dr = int(e[2]) - win::GetRValue(c), dg = int(e[1]) - win::GetGValue(c),
                db = int(e[0]) - win::GetBValue(c);
            best = std::min(best, dr * dr + dg * dg + db * db);
        }
        return best;
    }
    static int Distance(win::COLORREF a, win::COLORREF b) {
        int dr = int(win::GetRValue(a)) - win::GetRValue(b), dg = int(win::GetGValue(a)) - win::GetGValue(b),
            db = int(win::GetBValue(a)) - win::GetBValue(b);
        return dr * dr + dg * dg + db * db;
    }
};

// Stored pixel bytes of one colour at each deep depth.
struct DeepCase {
    const char* name;
    int depth;
    std::function<void(uint8_t*, win::COLORREF)> put;
    // The colour as the stored pixel holds it.
    std::function<win::COLORREF(win::COLORREF)> held = [](win::COLORREF c) { return c; };
};

// Cuts a channel to five bits and widens it with the low three bits set, except that 0 stays 0:
// 240 is level 30 and becomes 247, 9 becomes 15, 4 becomes 0.
uint8_t FiveBits(uint8_t v) { return v >> 3 ? uint8_t((v >> 3) * 8 + 7) : 0; }

// The layouts differ in byte order as well as depth. Mac16 alone replaces held, since five bits a
// channel lose detail and the nearest colour must be judged from what is left.
const DeepCase kDeep[] = {
    {"Mac32", 32,
     [](uint8_t* p, win::COLORREF c) {
         p[0] = 0, p[1] = win::GetRValue(c), p[2] = win::GetGValue(c), p[3] = win::GetBValue(c);
     }},
    {"Windows24", 24,
     [](uint8_t* p, win::COLORREF c) { p[0] = win::GetBValue(c), p[1] = win::GetGValue(c), p[2] = win::GetRValue(c); }},
    {"Mac16", 16,
     [](uint8_t* p, win::COLORREF c) {
         // Red takes the highest bits: RGB(240, 9, 4) gives 30 << 10 | 1 << 5 | 0 = 0x7820, stored
         // as 78 20.
         PutBE16(p, uint16_t((win::GetRValue(c) >> 3) << 10 | (win::GetGValue(c) >> 3) << 5 | win::GetBValue(c) >> 3));
     },
     [](win::COLORREF c) {
         return win::RGB(FiveBits(win::GetRValue(c)), FiveBits(win::GetGValue(c)), FiveBits(win::GetBValue(c)));
     }},
};

// A deep card of width x height whose pixel x has colour kNear[x / (width / 4)].
Bytes DeepRows(const DeepCase& c, int width, int height) {
    // Rows may be longer than their pixels, and the spare bytes stay 0. The width must be a
    // multiple of 4, or x / (width / 4) runs past the last of the four colours.
    size_t row = size_t(MacRowBytes(c.depth, width)), pixel = size_t(c.depth / 8);
    Bytes rows(row * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            c.put(&rows[row * size_t(y) + pixel * size_t(x)], kNear[size_t(x / (width / 4))]);
    return rows;
}

TEST_F(PictureConversionTest, DeepCardsOnAnEightBitDisplayTakeTheNearestCardColours) {
    for (const DeepCase& c : kDeep) {
        SCOPED_TRACE(c.name);
        Handle card = PackedCard(DeepRows(c, kWidth, kHeight), kWidth, kHeight, c.depth);
        ConvertCardPicture(card, c.depth, 8, kWidth, kHeight);
        EXPECT_EQ(StoredDepth(card), 8);
        EXPECT_EQ(StoredTableLength(card), 8u + 8u * 256u);  // the card's own 256 colours
        DIBHandle dib = Unpacked(card, 8);
        ASSERT_NE(dib, 0u);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                win::COLORREF was = c.held(kNear[size_t(x / 4)]), now = ColourAt(dib, x, y);
                EXPECT_EQ(now, kColours[size_t(x / 4)]) << x << "," << y;
                // Checks that no table entry is nearer than the one chosen. At 32 bits, RGB(240,
                // 9, 4) lies 225 + 81 + 16 = 322 from red.
                EXPECT_EQ(Distance(was, now), NearestDistance(dib, was)) << x << "," << y;
            }
        // The list is emptied so that the next layout's card goes into an empty one.
        gCardList = 0;
        gCardCount = 0;
    }
}

TEST_F(PictureConversionTest, ADeepCardOfAnotherSizeIsStretchedBeforeItIsReduced) {
    const DeepCase& c = kDeep[0];
    Handle card = PackedCard(DeepRows(c, kWidth, kHeight), kWidth, kHeight, c.depth);
    // Both sides double, so each band of four pixels becomes eight wide and x / 8 picks its
    // colour.
    ConvertCardPicture(card, c.depth, 8, 2 * kWidth, 2 * kHeight);
    DIBHandle dib = Unpacked(card, 8, 2 * kWidth, 2 * kHeight);
    ASSERT_NE(dib, 0u);
    {
        HandleLock l(dib);
        EXPECT_EQ(DIBWidth(l.get()), 2 * kWidth);
    }
    for (int y = 0; y < 2 * kHeight; ++y)
        for (int x = 0; x < 2 * kWidth; ++x) EXPECT_EQ(ColourAt(dib, x, y), kColours[size_t(x / 8)]) << x << "," << y;
}

TEST_F(PictureConversionTest, FourBitCardsBecomeEightBitsWithTheSameColours) {
    // A width of whole 16-pixel groups, and one whose stored rows are padded.
    for (int width : {16, 20}) {
        SCOPED_TRACE(width);
        size_t row = size_t(MacRowBytes(4, width));
        Bytes rows(row * kHeight);
        // Each byte holds two pixels, the left one in the high half: the bytes run 01, 23, 01, 23,
        // which gives colours 0 to 3 in turn. Each row starts again at colour 0 because the row
        // length is even.
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t((((2 * i) % 4) << 4) | ((2 * i + 1) % 4));
        Handle card = PackedCard(rows, width, kHeight, 4);
        gCardRect = win::RECT{0, 0, 640, 480};  // unpacked at its own size all the same
        ConvertCardPicture(card, 4, 8, width, kHeight);
        EXPECT_EQ(gCardRect.right, 640);
        EXPECT_EQ(StoredDepth(card), 8);
        DIBHandle dib = Unpacked(card, 8, width, kHeight);
        ASSERT_NE(dib, 0u);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < width; ++x) EXPECT_EQ(ColourAt(dib, x, y), kColours[size_t(x) % 4]) << x << "," << y;
        gCardList = 0;
        gCardCount = 0;
    }
}

TEST_F(PictureConversionTest, FourBitCardsOnADeepDisplayKeepTheirColours) {
    win::SetDisplayDepth(32);
    size_t row = size_t(MacRowBytes(4, kWidth));
    Bytes rows(row * kHeight);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t((((2 * i) % 4) << 4) | ((2 * i + 1) % 4));
    Handle card = PackedCard(rows, kWidth, kHeight, 4);
    ConvertCardPicture(card, 4, 32, kWidth, kHeight);
    DIBHandle dib = Unpacked(card, 32, kWidth, kHeight);
    ASSERT_NE(dib, 0u);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) EXPECT_EQ(ColourAt(dib, x, y), kColours[size_t(x) % 4]) << x << "," << y;
}

TEST_F(PictureConversionTest, JPEGCardsAreDecodedForAnEightBitDisplay) {
    Handle card = CardAround(JPEGBlock(RedBlueJPEG()), kWidth, kHeight, 32);
    ConvertCardPicture(card, 32, 8, kWidth, kHeight);
    {
        HandleLock l(card);
        // The format field said JPEG when the card was built, so this shows that the decoded
        // picture took its place.
        EXPECT_EQ(GetNative16(l.get() + kCardPictureOffset + 2), kPictureFormatFilled);
    }
    EXPECT_EQ(StoredDepth(card), 8);
    DIBHandle dib = Unpacked(card, 8);
    ASSERT_NE(dib, 0u);
    // Away from the edge between the halves, which JPEG blurs.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (x < kWidth / 2 - 2 || x >= kWidth / 2 + 2) {
                // Exact colours are expected in spite of JPEG's losses, since the reduction snaps
                // near-reds and near-blues to the card's table. Columns 6 to 9 are skipped.
                EXPECT_EQ(ColourAt(dib, x, y), x < kWidth / 2 ? kColours[1] : kColours[3]) << x << "," << y;
            }
}

TEST_F(PictureConversionTest, JPEGCardsAreDecodedForADeepDisplay) {
    win::SetDisplayDepth(32);
    Handle card = CardAround(JPEGBlock(RedBlueJPEG()), kWidth, kHeight, 32);
    // The width doubles and the height stays: columns 0 to 15 are red, 16 to 31 blue, and the
    // skipped margin grows to four columns a side, 12 to 19.
    ConvertCardPicture(card, 32, 32, 2 * kWidth, kHeight);
    EXPECT_EQ(StoredDepth(card), 32);
    DIBHandle dib = Unpacked(card, 32, 2 * kWidth, kHeight);
    ASSERT_NE(dib, 0u);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 2 * kWidth; ++x)
            if (x < kWidth - 4 || x >= kWidth + 4) {
                // Colours are not snapped to the table here, so JPEG's losses remain; 768 is the
                // squared distance of a colour 16 off in each channel.
                EXPECT_LT(Distance(ColourAt(dib, x, y), x < kWidth ? kColours[1] : kColours[3]), 3 * 16 * 16)
                    << x << "," << y;
            }
}

// Damaged format 3 blocks: the record stays as it was and the card shows
// no picture (white).
TEST_F(PictureConversionTest, DamagedJPEGBlocksLeaveTheCardWhite) {
    Bytes jpeg = RedBlueJPEG();
    Bytes garbage(jpeg.size(), 0x5A);
    Bytes headless(jpeg.begin() + 20, jpeg.end());
    struct Case {
        const char* name;
        Bytes block;
    } cases[] = {
        {"not a JPEG", JPEGBlock(garbage)},
        {"no JPEG header", JPEGBlock(headless)},
        {"nothing after the description", JPEGBlock({})},
        {"description longer than the block", JPEGBlock(jpeg, uint32_t(kJPEGImageDescSize + jpeg.size() + 1))},
        {"description length huge", JPEGBlock(jpeg, 0xFFFFFFF0u)},
        {"description length zero", JPEGBlock(jpeg, 0)},
        {"block longer than the record",
         [&] {
             Bytes b = JPEGBlock(jpeg);
             // Claims 64 bytes more than the block has, while the record adds just four after it,
             // so the block would end beyond the record.
             PutNative32(b.data() + 12, uint32_t(b.size() + 64));
             return b;
         }()},
        {"colour table longer than the block",
         [&] {
             Bytes b = JPEGBlock(jpeg);
             // The table starts after the 24-byte head, so a table as long as the whole block
             // would run past its end.
             PutNative32(b.data() + 16, uint32_t(b.size()));
             return b;
         }()},
    };
    for (int to : {8, 32}) {
        win::SetDisplayDepth(to);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " to " + std::to_string(to));
            Handle card = CardAround(c.block, kWidth, kHeight, 32);
            // The whole record is copied before the conversion, so that a change to any byte of it
            // shows up.
            Bytes before = HandleBytes(card);
            ConvertCardPicture(card, 32, to, kWidth, kHeight);
            EXPECT_EQ(HandleBytes(card), before);
            DIBHandle dib = 0;
            UnpackCardPictureAt(card, &dib, kWidth, kHeight, to);
            EXPECT_EQ(dib, 0u);
            gCardList = 0;
            gCardCount = 0;
        }
    }
}

}  // namespace
