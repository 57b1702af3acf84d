// The screen picture, fills of the screen bitmap and the open-time
// conversions of card pictures, on the headless display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/card_picture.h"
#include "display/dib_card.h"
#include "display/dib_card_screen.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "document/card_list.h"
#include "host/player_startup.h"
#include "picture_fixture.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::vector<win::COLORREF> kColours = {win::RGB(255, 255, 255), win::RGB(255, 0, 0), win::RGB(0, 255, 0),
                                             win::RGB(0, 0, 255)};

// The test parameter is the display depth in bits. SetUp selects it before a test makes its
// bitmaps, and sets gCardRect to the 16 x 3 size in which the card pictures below are stored.
class CardScreenTest : public PictureTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        win::SetDisplayDepth(GetParam());
        gCardRect = win::RECT{0, 0, 16, 3};
    }
    // A card of its own background, width x height stored, holding the rows.
    static Handle Card(const Bytes& macRows, const Bytes& table, int16_t width, int16_t height, int depth) {
        // The record is a 96-byte head, the picture block and four closing bytes. The depth, width
        // and height at offsets 18, 20 and 22 describe the stored rows and must agree with
        // macRows.
        Handle block =
            BuildCardPictureBlock(macRows.data(), uint32_t(macRows.size()), table.data(), uint32_t(table.size()));
        Bytes record(96, 0);
        PutNative16(record.data(), 1);
        PutNative16(record.data() + 6, 1);
        PutNative16(record.data() + 18, uint16_t(depth));
        PutNative16(record.data() + 20, uint16_t(width));
        PutNative16(record.data() + 22, uint16_t(height));
        {
            HandleLock l(block);
            record.insert(record.end(), l.get(), l.get() + GetHandlSize(block));
        }
        DisposeHandle(block);
        record.insert(record.end(), {0, 0, 0xFA, 0xCE});
        // The length covers head, block and closing bytes, so it can be written only once they
        // have been appended.
        PutNative32(record.data() + 2, uint32_t(record.size()));
        Handle card = Make(record);
        InsertCard(card, 0);
        return card;
    }
};

INSTANTIATE_TEST_SUITE_P(Depths, CardScreenTest, ::testing::Values(8, 16, 32),
                         [](const ::testing::TestParamInfo<int>& i) { return "Display" + std::to_string(i.param); });

TEST_P(CardScreenTest, ScreenPictureAndScreenFills) {
    EXPECT_EQ(CardImageToDIB(), 0u);  // no screen bitmap yet
    ASSERT_EQ(InitDataBase(0, 12, 5, GetParam(), 0), 1);
    win::HDC dc = GetScreenDC(0);
    ASSERT_NE(dc, 0u);
    win::HBRUSH red = win::CreateSolidBrush(win::RGB(255, 0, 0));
    win::RECT r{2, 1, 6, 4};
    win::FillRect(dc, &r, red);
    ReleaseScreenDC(dc);
    win::DeleteObject(red);

    DIBHandle dib = CardImageToDIB();
    ASSERT_NE(dib, 0u);
    {
        HandleLock l(dib);
        EXPECT_EQ(DIBBitCount(l.get()), GetParam());
        EXPECT_EQ(DIBWidth(l.get()), 12);
        EXPECT_EQ(DIBHeight(l.get()), 7);  // the two spare rows included
    }
    // Bottom-up: screen row y is DIB row 6 - y.
    EXPECT_EQ(ColourAt(dib, 3, 6 - 2), win::RGB(255, 0, 0));
    // Screen row 0 lies outside the red rectangle, so this also checks that a new screen bitmap
    // starts white.
    EXPECT_EQ(ColourAt(dib, 0, 6), win::RGB(255, 255, 255));

    // The red block, y counted from 1 at the top.
    win::HBITMAP mask = 0;
    win::RECT area{};
    // Row 3 counted from 1 is screen row 2, inside the rectangle's rows 1 to 3. The bounds come
    // back with right and bottom exclusive, equal to the rectangle that was painted.
    ASSERT_EQ(CreateScreenFillMask(3, 3, &mask, &area), 1);
    EXPECT_EQ(area.left, 2);
    EXPECT_EQ(area.top, 1);
    EXPECT_EQ(area.right, 6);
    EXPECT_EQ(area.bottom, 4);
    win::DeleteObject(mask);
}

TEST_P(CardScreenTest, FourBitCardsBecomeEightBitWithTheirColours) {
    // 16 x 3 at 4 bits: pixel x has entry x % 4.
    size_t row = size_t(MacRowBytes(4, 16));
    Bytes rows(row * 3);
    // Byte i holds pixel 2i in its high nibble and pixel 2i + 1 in its low one, so the bytes
    // alternate 0x01 and 0x23. Sixteen pixels take eight bytes, an even number, so the pattern
    // starts again at entry 0 in each row.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t((((2 * i) % 4) << 4) | ((2 * i + 1) % 4));
    Handle card = Card(rows, MacTable(kColours), 16, 3, 4);
    EXPECT_EQ(ConvertCardPicture4To8(card, 4, 8, 16, 3), 16);
    DIBHandle dib = 0;
    ASSERT_EQ(UnpackCardPicture(card, &dib, 8, 1, 1), 0);
    ASSERT_NE(dib, 0u);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(ColourAt(dib, x, y), kColours[size_t(x) % 4]) << x << "," << y;
}

TEST_P(CardScreenTest, ScaledRenderingFillsTheScreenSize) {
    // An 8-bit card stored at 16 x 3, shown on a screen of 32 x 6.
    size_t row = size_t(MacRowBytes(8, 16));
    Bytes rows(row * 3);
    // Stored columns 0-3 hold entry 0, 4-7 entry 1, 8-11 entry 2 and 12-15 entry 3. Doubled in
    // width, each band covers eight screen columns, hence the x / 8 below: screen column 17 shows
    // stored column 8, entry 2.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t((i % row) / 4 % 4);
    Handle card = Card(rows, MacTable(kColours), 16, 3, 8);
    ASSERT_EQ(InitDataBase(0, 32, 6, GetParam(), 0), 1);
    gCardRect = win::RECT{0, 0, 32, 6};
    DIBHandle dib = RenderCardPictureScaled(0, card, 8);
    ASSERT_NE(dib, 0u);
    {
        HandleLock l(dib);
        EXPECT_EQ(DIBWidth(l.get()), 32);
        EXPECT_EQ(DIBHeight(l.get()), 6);
    }
    EXPECT_EQ(gCardRect.right, 32);  // put back
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 32; ++x) EXPECT_EQ(ColourAt(dib, x, y), kColours[size_t(x / 8) % 4]) << x << "," << y;
}

}  // namespace
