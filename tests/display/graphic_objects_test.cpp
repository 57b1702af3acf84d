// Graphic objects drawn on the card: stretched pictures with rectangle
// frames, masked pictures with their outline in the frame colour, both
// stored picture forms, and the hit test through the mask.
#include <gtest/gtest.h>

#include "display/display_fixture.h"
#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "platform/win/gdi.h"
#include "support/picture_builder.h"

namespace pb = picture_builder;
using stack_builder::Rect;

namespace {

constexpr int kW = 128, kH = 64;
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0;

// 0 white, 1 red, 2 green, 3 blue, 4 black.
std::vector<pb::Colour> Colours() {
    std::vector<pb::Colour> c(256, {0, 0, 0});
    c[0] = {255, 255, 255};
    c[1] = {255, 0, 0};
    c[2] = {0, 255, 0};
    c[3] = {0, 0, 255};
    return c;
}

stack_builder::Stack WhiteCard() {
    stack_builder::Stack s;
    s.cardWidth = kW;
    s.cardHeight = kH;
    stack_builder::Card& c = s.AddCard(1);
    c.bkgndKind = 1;
    c.picture = pb::CardPicture(pb::Rows8(kW, kH, [](int, int) { return uint8_t(0); }), pb::ColourTable(Colours()));
    return s;
}

// A 16 x 16 picture, green.
pb::Bytes Green16() { return pb::Rows8(16, 16, [](int, int) { return uint8_t(2); }); }

class GraphicTest : public DisplayTest {
protected:
    void Show(const stack_builder::Stack& s, int depth = 32) {
        StartDisplay(depth, kW, kH);
        LoadStack(s);
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 1);
    }
};

class GraphicFormTest : public GraphicTest, public ::testing::WithParamInterface<int> {};

TEST_P(GraphicFormTest, UnmaskedPictureIsStretchedIntoItsRect) {
    stack_builder::Stack s = WhiteCard();
    // 16 x 16 picture, left half red, shown in a 32 x 16 rectangle.
    pb::Bytes halves = pb::Rows8(16, 16, [](int x, int) { return uint8_t(x < 8 ? 1 : 3); });
    s.cards[0].Add(pb::GraphicObject(5, Rect{10, 10, 42, 26}, halves, GetParam() == 1, {}, 0, 0, 16));
    Show(s);
    EXPECT_EQ(WindowColour(10, 10), kRed);
    EXPECT_EQ(WindowColour(25, 25), kRed);
    EXPECT_EQ(WindowColour(26, 10), kBlue);
    EXPECT_EQ(WindowColour(41, 25), kBlue);
    EXPECT_EQ(WindowColour(42, 10), kWhite);
    EXPECT_EQ(WindowColour(10, 26), kWhite);
    // Repaints draw the objects over the bare picture.
    EXPECT_EQ(ScreenColour(20, 20), kWhite);
}

// Both stored forms: PackBits (0) and LZRW1 rows (1).
INSTANTIATE_TEST_SUITE_P(Forms, GraphicFormTest, ::testing::Values(0, 1));

TEST_F(GraphicTest, FrameOfWidthOneHugsTheRect) {
    stack_builder::Stack s = WhiteCard();
    s.cards[0].Add(pb::GraphicObject(5, Rect{20, 20, 36, 36}, Green16(), false, {}, 1, 3 + 1));
    Show(s);
    // Rectangle (left, top, left + width + 1, top + height + 1), one pixel pen.
    EXPECT_EQ(WindowColour(20, 20), kBlue);
    EXPECT_EQ(WindowColour(36, 20), kBlue);
    EXPECT_EQ(WindowColour(20, 36), kBlue);
    EXPECT_EQ(WindowColour(36, 36), kBlue);
    EXPECT_EQ(WindowColour(28, 36), kBlue);
    EXPECT_EQ(WindowColour(21, 21), kGreen);
    EXPECT_EQ(WindowColour(37, 28), kWhite);
    EXPECT_EQ(WindowColour(19, 28), kWhite);
}

TEST_F(GraphicTest, WideFrameIsInsetByHalfItsWidth) {
    stack_builder::Stack s = WhiteCard();
    s.cards[0].Add(pb::GraphicObject(5, Rect{20, 20, 52, 52}, Green16(), false, {}, 4, 1 + 1, 16));
    Show(s);
    // Width 4: inset 3, rectangle (left + 2, top + 2, left + width - 1, ...).
    EXPECT_EQ(WindowColour(36, 36), kGreen);
    EXPECT_EQ(WindowColour(22, 36), kRed);
    EXPECT_EQ(WindowColour(36, 22), kRed);
    EXPECT_EQ(WindowColour(30, 30), kGreen);
    EXPECT_EQ(WindowColour(19, 36), kWhite);
}

// A masked picture is drawn at the mask's size through the mask; its
// outline band is painted in the frame colour; nothing outside the mask
// reaches the card, whatever its colour.
TEST_F(GraphicTest, MaskedPictureShowsOnlyInsideItsMask) {
    stack_builder::Stack s = WhiteCard();
    pb::Bytes blackPicture = pb::Rows8(16, 16, [](int x, int) { return uint8_t(x < 8 ? 4 : 2); });
    // A plus sign: the middle rows and columns 4..11.
    auto plus = [](int x, int y) { return (x >= 4 && x < 12) || (y >= 4 && y < 12); };
    s.cards[0].Add(pb::GraphicObject(5, Rect{10, 10, 26, 26}, blackPicture, true, pb::MaskBlock(16, 16, plus), 0, 0));
    Show(s);
    EXPECT_EQ(WindowColour(10 + 0, 10 + 0), kWhite);   // corner, outside the mask
    EXPECT_EQ(WindowColour(10 + 15, 10 + 15), kWhite);
    EXPECT_EQ(WindowColour(10 + 5, 10 + 0), kBlack);   // inside, black picture pixel
    EXPECT_EQ(WindowColour(10 + 12, 10 + 8), kGreen);
    EXPECT_EQ(WindowColour(10 + 0, 10 + 8), kBlack);
    DataBaseHandle node = FindDataBaseObject(16, 5);
    EXPECT_EQ(FindObjectAt(10, 10, 0, 0), 0u);
    EXPECT_EQ(FindObjectAt(15, 10, 0, 0), node);
    EXPECT_EQ(FindObjectAt(26, 18, 0, 0), 0u);
}

TEST_F(GraphicTest, MaskedFrameIsAnOutlineInTheFrameColour) {
    stack_builder::Stack s = WhiteCard();
    auto square = [](int x, int y) { return x >= 2 && x < 14 && y >= 2 && y < 14; };
    s.cards[0].Add(pb::GraphicObject(5, Rect{10, 10, 26, 26}, Green16(), false, pb::MaskBlock(16, 16, square), 1, 1 + 1));
    Show(s);
    // Width 1: the end pixels of every run are the outline.
    EXPECT_EQ(WindowColour(10 + 2, 10 + 8), kRed);
    EXPECT_EQ(WindowColour(10 + 13, 10 + 8), kRed);
    EXPECT_EQ(WindowColour(10 + 8, 10 + 2), kRed);
    EXPECT_EQ(WindowColour(10 + 8, 10 + 13), kRed);
    EXPECT_EQ(WindowColour(10 + 8, 10 + 8), kGreen);
    EXPECT_EQ(WindowColour(10 + 1, 10 + 8), kWhite);
}

TEST_F(GraphicTest, MaskedGraphicWithoutFrameHasNoOutline) {
    stack_builder::Stack s = WhiteCard();
    auto square = [](int x, int y) { return x >= 2 && x < 14 && y >= 2 && y < 14; };
    s.cards[0].Add(pb::GraphicObject(5, Rect{10, 10, 26, 26}, Green16(), false, pb::MaskBlock(16, 16, square), 0, 1 + 1));
    Show(s);
    DataBaseNode* n = LockNode(FindDataBaseObject(16, 5));
    ASSERT_NE(n, nullptr);
    EXPECT_NE(n->graphic.mask, 0u);
    EXPECT_EQ(n->graphic.outline, 0u);
    UnlockNode(FindDataBaseObject(16, 5));
    EXPECT_EQ(WindowColour(10 + 2, 10 + 8), kGreen);
}

// The mask has the object's size (the load gives it the rectangle's); the
// picture is not stretched to it: only the picture's own 16 x 16 pixels
// show, where an unmasked object would be stretched over its rectangle.
TEST_F(GraphicTest, MaskedPictureIsNotStretched) {
    stack_builder::Stack s = WhiteCard();
    s.cards[0].Add(pb::GraphicObject(5, Rect{10, 10, 42, 42}, Green16(), false,
                                     pb::MaskBlock(32, 32, [](int, int) { return true; }), 0, 0, 16));
    Show(s);
    EXPECT_EQ(WindowColour(25, 25), kGreen);
    EXPECT_NE(WindowColour(30, 30), kGreen);
    EXPECT_NE(WindowColour(40, 40), kGreen);
}

TEST_F(GraphicTest, EightBitDisplayShowsTheSameColours) {
    stack_builder::Stack s = WhiteCard();
    auto square = [](int x, int y) { return x >= 2 && x < 14 && y >= 2 && y < 14; };
    s.cards[0].Add(pb::GraphicObject(5, Rect{10, 10, 26, 26}, Green16(), true, pb::MaskBlock(16, 16, square), 1, 1 + 1));
    s.cards[0].Add(pb::GraphicObject(6, Rect{60, 10, 76, 26}, Green16(), false, {}, 1, 3 + 1));
    Show(s, 8);
    EXPECT_EQ(WindowColour(10 + 8, 10 + 8), kGreen);
    EXPECT_EQ(WindowColour(10 + 2, 10 + 8), kRed);
    EXPECT_EQ(WindowColour(10 + 1, 10 + 8), kWhite);
    EXPECT_EQ(WindowColour(68, 18), kGreen);
    EXPECT_EQ(WindowColour(60, 18), kBlue);
}

// A mask block whose length does not cover its rows gives no mask; the
// object is drawn unmasked and nothing is read past the record.
TEST_F(GraphicTest, ShortMaskBlockIsNotUsed) {
    stack_builder::Stack s = WhiteCard();
    pb::Bytes mask = pb::MaskBlock(16, 16, [](int, int) { return true; });
    mask.resize(30);
    s.cards[0].Add(pb::GraphicObject(5, Rect{10, 10, 26, 26}, Green16(), false, mask, 0, 0));
    Show(s);
    DataBaseNode* n = LockNode(FindDataBaseObject(16, 5));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->graphic.mask, 0u);
    UnlockNode(FindDataBaseObject(16, 5));
}

TEST_F(GraphicTest, DrawingBehindAndInFrontOfANode) {
    stack_builder::Stack s = WhiteCard();
    s.cards[0].Add(pb::GraphicObject(5, Rect{0, 0, 16, 16}, Green16(), false, {}, 0, 0));
    s.cards[0].Add(pb::GraphicObject(6, Rect{20, 0, 36, 16}, Green16(), false, {}, 0, 0));
    s.cards[0].Add(pb::GraphicObject(7, Rect{40, 0, 56, 16}, Green16(), false, {}, 0, 0));
    Show(s);
    win::HDC window = win::GetDC(window_);
    win::HBRUSH white = win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH));
    win::RECT all{0, 0, kW, kH};
    auto drawn = [&](DataBaseHandle node, int behind) {
        win::FillRect(window, &all, white);
        DrawDataBaseRect(window, &all, node, behind);
        std::string seen;
        for (int x : {8, 28, 48}) seen += WindowColour(x, 8) == kGreen ? '1' : '0';
        return seen;
    };
    EXPECT_EQ(drawn(0, 0), "111");
    EXPECT_EQ(drawn(FindDataBaseObject(16, 6), 1), "100");
    EXPECT_EQ(drawn(FindDataBaseObject(16, 6), 0), "001");
    EXPECT_EQ(drawn(FindDataBaseObject(16, 5), 1), "000");
    win::RECT part{0, 0, 18, 16};
    win::FillRect(window, &all, white);
    DrawDataBaseRect(window, &part, 0, 1);
    EXPECT_EQ(WindowColour(8, 8), kGreen);
    EXPECT_EQ(WindowColour(28, 8), kWhite);
    win::ReleaseDC(window_, window);
}

TEST_F(GraphicTest, ObjectMaskHasTheObjectsInBlack) {
    stack_builder::Stack s = WhiteCard();
    auto square = [](int x, int y) { return x >= 2 && x < 14 && y >= 2 && y < 14; };
    s.cards[0].Add(pb::GraphicObject(5, Rect{10, 10, 26, 26}, Green16(), false, pb::MaskBlock(16, 16, square), 0, 0));
    s.cards[0].Add(pb::GraphicObject(6, Rect{60, 10, 76, 26}, Green16(), false, {}, 0, 0));
    Show(s);
    win::HBITMAP mask = MakeObjectMask();
    ASSERT_NE(mask, 0u);
    EXPECT_EQ(win::testing::SurfacePixel(mask, 10 + 8, 10 + 8), 0u);
    EXPECT_EQ(win::testing::SurfacePixel(mask, 10 + 1, 10 + 1), 1u);
    EXPECT_EQ(win::testing::SurfacePixel(mask, 61, 11), 0u);
    EXPECT_EQ(win::testing::SurfacePixel(mask, 100, 50), 1u);
    win::DeleteObject(mask);
}

}  // namespace
