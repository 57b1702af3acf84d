// Objects following their card to another size and depth: rectangles,
// stretched pictures and masks, button masks, and the pictures' depths.
#include <gtest/gtest.h>

#include <vector>

#include "display/card_picture.h"
#include "display/dib.h"
#include "display/graphic_objects.h"
#include "display/graphic_pictures.h"
#include "display/graphic_record.h"
#include "document/card_list.h"
#include "document/card_record.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "document/object_scaling.h"
#include "host/player_startup.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "platform/byte_order.h"
#include "support/document_fixture.h"
#include "support/picture_builder.h"
#include "platform/win/drawing/gdi.h"

namespace sb = stack_builder;
namespace pb = picture_builder;

namespace {

// Four quadrants of different indices and a top-left corner of its own, so
// that position and orientation show.
uint8_t Quadrant(int x, int y, int w, int h) {
    // The corner test comes first, because (0, 0) would otherwise fall in the top-left quadrant.
    // For 16 x 8 the quadrants are 1, 2, 11 and 12, so (8, 0) gives 2, (0, 4) gives 11 and (15, 7)
    // gives 12. None of them equals the corner's 5, so a flipped or shifted picture cannot compare
    // equal.
    return x == 0 && y == 0 ? 5 : uint8_t((x < w / 2 ? 1 : 2) + (y < h / 2 ? 0 : 10));
}

class ObjectScalingTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        SetMinWindowSize(50, 20);
    }
    // A 256 x 171 card with a field, a button with a laserdisc action and a
    // shaped mask, a stretching graphic with a mask and a plain graphic.
    Handle LoadHalfSizeCard(int displayDepth) {
        // The depth has to be set before the load, since pictures are brought to the display's
        // depth while the card opens.
        win::SetDisplayDepth(displayDepth);
        sb::Stack s;
        // Half of the 512 x 342 that the doubling test puts in gCardRect, so both scale factors
        // are exactly 2 and no expected value depends on rounding.
        s.cardWidth = 256;
        s.cardHeight = 171;
        s.nextCardID = 5;
        s.nextObjectID = 100;
        sb::Card& c = s.AddCard(1);
        c.width = 256;
        c.height = 171;
        c.Add(sb::Field(10, sb::Rect{5, 6, 8, 20}));
        sb::Object b = sb::Button(11, sb::Rect{10, 10, 30, 20});
        b.U16(button_record::kShape, 5);
        b.Add(sb::Action(action_record::kLaserdisc).R(action_record::kRect, sb::Rect{1, 2, 3, 4}));
        // The mask has the size of the button's own rectangle, 20 x 10, with its five left columns
        // set. Doubled, the edge between set and clear columns lies between 9 and 10.
        b.Add(sb::Action(action_record::kButtonMask).Data(pb::MaskBlock(20, 10, [](int x, int) { return x < 5; })));
        c.Add(b);
        const int w = 16, h = 8;
        pb::Bytes rows = pb::Rows8(w, h, [](int x, int y) { return Quadrant(x, y, 16, 8); });
        // Both graphics are built from the same rows. This one has the stretch flag and a mask,
        // the next has neither, so a difference in how they scale comes from those two.
        c.Add(pb::GraphicObject(12, sb::Rect{40, 40, 56, 48}, rows, true,
                                pb::MaskBlock(w, h, [](int x, int y) { return x + y < 8; }), 0, 0));
        c.Add(pb::GraphicObject(13, sb::Rect{60, 60, 76, 68}, rows, false, {}, 0, 0));
        EXPECT_EQ(Load(s), 0) << ::testing::PrintToString(Alerts());
        return GetCardByID(1);
    }
    // Gives a pointer straight into the card's memory, or null when the object is not found. It is
    // good only until the card's handle is resized or replaced, so the tests look records up again
    // after scaling or reloading.
    static const uint8_t* Record(Handle card, uint16_t kind, uint16_t id) {
        uint32_t offset = 0;
        if (!FindObjectOnCard(kind, id, card, &offset)) return nullptr;
        return DerefHandle(card) + offset;
    }
    // The four words are left, top, right and bottom. Each passes through int16_t so that a
    // negative coordinate keeps its sign: 0xFFFD becomes -3 and not 65533.
    static win::RECT RectAt(const uint8_t* p) {
        return win::RECT{int16_t(GetNative16(p)), int16_t(GetNative16(p + 2)), int16_t(GetNative16(p + 4)),
                         int16_t(GetNative16(p + 6))};
    }
    // The graphic's picture as rows of pixel values (8 or 32 bits), in
    // memory order.
    static std::vector<std::vector<uint32_t>> Pixels(Handle card, uint16_t id) {
        // The DIB made here belongs to this function, which disposes of it once the lock's block
        // has closed. A failed conversion gives no rows at all, so callers assert the row count
        // before they index.
        DIBHandle dib = GraphicToDIB(Record(card, 16, id), card);
        std::vector<std::vector<uint32_t>> rows;
        if (!dib) return rows;
        {
            HandleLock l(dib);
            int32_t w = DIBWidth(l.get()), h = DIBHeight(l.get());
            int bpp = DIBBitCount(l.get());
            // Rows are stepped by the DIB's own row size and not by width times pixel size,
            // because DIB rows are padded to four bytes.
            int32_t rb = DIBRowBytes(bpp, w);
            for (int32_t y = 0; y < h; ++y) {
                rows.emplace_back();
                const uint8_t* row = DIBBits(l.get()) + y * rb;
                // At 32 bits the top byte is masked off, as it is not part of the colour and must
                // not make equal colours compare unequal.
                for (int32_t x = 0; x < w; ++x)
                    rows.back().push_back(bpp == 8 ? row[x] : GetLE32(row + 4 * x) & 0xFFFFFF);
            }
        }
        DisposeHandle(dib);
        return rows;
    }
};

TEST(ScaleRectTable, MultipliesAndTruncatesTowardZero) {
    // The factors are 2 across and 75 / 50 = 1.5 down. In the second case top -3 becomes -4.5 and
    // has to end as -4; rounding down would give -5. Bottom 1 becomes 1.5 and ends as 1.
    const win::RECT from{0, 0, 100, 50}, to{0, 0, 200, 75};
    struct Case {
        win::RECT in, out;
    } cases[] = {
        {{5, 4, 8, 10}, {10, 6, 16, 15}},
        {{-3, -3, 1, 1}, {-6, -4, 2, 1}},
        {{0, 0, 100, 50}, {0, 0, 200, 75}},
    };
    for (const Case& c : cases) {
        win::RECT r = c.in;
        ScaleRect(&r, &from, &to);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
}

TEST_F(ObjectScalingTest, DoublingTheCardDoublesRectsPicturesAndMasks) {
    Handle card = LoadHalfSizeCard(8);
    ASSERT_NE(card, 0u);
    std::vector<std::vector<uint32_t>> before = Pixels(card, 12);
    ASSERT_EQ(before.size(), 8u);
    const uint8_t* plain = Record(card, 16, 13);
    // A copy and not a pointer, because scaling rewrites the card and these bytes are compared
    // with the record found afterwards.
    std::vector<uint8_t> plainPicture(plain + 80, plain + GetNative32(plain + object_record::kLength));
    // The card's length field and its handle size differ by a fixed amount. Both change as
    // pictures and masks grow, so the same difference at the end shows that the field kept pace
    // with the handle.
    int64_t gap = int64_t(Native32(card, card_record::kLength)) - GetHandlSize(card);
    gCardRect = win::RECT{0, 0, 512, 342};
    ScaleCardObjects(card, 1);

    win::RECT field = RectAt(Record(card, 96, 10) + object_record::kRect);
    EXPECT_EQ(field.left, 10);
    EXPECT_EQ(field.right, 16);
    EXPECT_EQ(field.bottom, 40);
    const uint8_t* button = Record(card, 48, 11);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(RectAt(button + object_record::kRect).right, 60);
    const uint8_t* laser = button + button_record::kFirstAction;
    EXPECT_EQ(RectAt(laser + action_record::kRect).bottom, 8);
    // Actions lie back to back, so the length of the laserdisc action leads to the mask action.
    // This also checks that scaling the first left the chain intact.
    const uint8_t* maskAction = laser + GetNative32(laser + action_record::kLength);
    ASSERT_EQ(GetNative16(maskAction), action_record::kButtonMask);
    const uint8_t* buttonMask = maskAction + action_record::kData;
    EXPECT_EQ(GetNative16(buttonMask), 40);
    EXPECT_EQ(GetNative16(buttonMask + 2), 20);
    // Column 9 comes from source column 4, the last one set, and column 10 from source column 5,
    // the first one clear. Row 19 is the last of the doubled mask.
    EXPECT_EQ(MaskBlockPixel(buttonMask, 9, 19), 1);
    EXPECT_EQ(MaskBlockPixel(buttonMask, 10, 0), 0);

    // The stretching graphic: twice the picture, each source pixel 2 x 2.
    const uint8_t* graphic = Record(card, 16, 12);
    EXPECT_EQ(RectAt(graphic + object_record::kRect).right, 112);
    std::vector<std::vector<uint32_t>> after = Pixels(card, 12);
    ASSERT_EQ(after.size(), 16u);
    ASSERT_EQ(after[0].size(), 32u);
    // Halving with truncation finds the source pixel: (31, 15) comes from (15, 7), and (1, 1) from
    // the corner (0, 0), whose index must now fill a 2 x 2 block.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(after[y][x], before[y / 2][x / 2]) << x << "," << y;
    uint32_t maskOffset = 0, maskLength = 0;
    ASSERT_TRUE(FindGraphicMaskBlock(graphic, &maskOffset, &maskLength));
    const uint8_t* mask = graphic + maskOffset;
    EXPECT_EQ(GetNative16(mask), 32);
    EXPECT_EQ(MaskBlockPixel(mask, 13, 1), 1);  // source (6, 0)
    EXPECT_EQ(MaskBlockPixel(mask, 16, 0), 0);  // source (8, 0)
    // The record must keep an even length after its picture and mask have grown.
    EXPECT_EQ(GetNative32(graphic + object_record::kLength) % 2, 0u);

    // Without the stretch flag only the rectangle moves.
    plain = Record(card, 16, 13);
    EXPECT_EQ(RectAt(plain + object_record::kRect).left, 120);
    EXPECT_EQ(std::vector<uint8_t>(plain + 80, plain + GetNative32(plain + object_record::kLength)), plainPicture);
    EXPECT_EQ(int64_t(Native32(card, card_record::kLength)) - GetHandlSize(card), gap);
}

TEST_F(ObjectScalingTest, PicturesFollowTheDisplaysDepthAtOpenWithTheirMasksAndOrientation) {
    // At 8 bits nothing changes; at 32 the 8-bit pictures become the
    // display's pixels in the same places, masks kept.
    Handle card = LoadHalfSizeCard(8);
    std::vector<std::vector<uint32_t>> indices = Pixels(card, 12);
    ASSERT_EQ(indices.size(), 8u);
    std::vector<uint8_t> before(GetHandlSize(card));
    {
        HandleLock l(card);
        std::copy(l.get(), l.get() + before.size(), before.begin());
    }
    EXPECT_EQ(ConvertObjectPictures(card, 8), 0);
    {
        HandleLock l(card);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), l.get()));
    }
    card = LoadHalfSizeCard(32);
    // One table of indices serves both graphics, since they were built from the same rows.
    for (uint16_t id : {12, 13}) {
        const uint8_t* g = Record(card, 16, id);
        EXPECT_EQ(GetNative16(g + graphic_record::kDepth), 32) << id;
        std::vector<std::vector<uint32_t>> deep = Pixels(card, id);
        ASSERT_EQ(deep.size(), 8u);
        // Equal indices give equal colours, different ones different: the
        // corner's colour is found only in the corner.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                for (auto [cx, cy] : {std::pair{0, 0}, std::pair{15, 0}, std::pair{0, 7}, std::pair{15, 7}})
                    ASSERT_EQ(deep[y][x] == deep[cy][cx], indices[y][x] == indices[cy][cx]) << x << "," << y;
    }
    uint32_t maskOffset = 0, maskLength = 0;
    const uint8_t* g = Record(card, 16, 12);
    ASSERT_TRUE(FindGraphicMaskBlock(g, &maskOffset, &maskLength));
    // The source mask is set where x + y < 8, so in row 0 column 7 is the last one set. The depth
    // change must not move that edge.
    EXPECT_EQ(MaskBlockPixel(g + maskOffset, 7, 0), 1);
    EXPECT_EQ(MaskBlockPixel(g + maskOffset, 8, 0), 0);
    // The ids list takes every graphic of a card once; the walk ends.
    ClearConvertedIds();
    // More ids are added than the list holds. The first 1000 are kept and the rest dropped, so
    // 1000 is found and 1001 is not.
    for (uint16_t id = 1; id <= 1200; ++id) AddConvertedId(id);
    EXPECT_EQ(IsConvertedId(1000), 1);
    EXPECT_EQ(IsConvertedId(1001), 0);
    ClearConvertedIds();
    EXPECT_EQ(IsConvertedId(1), 0);
}

}  // namespace
