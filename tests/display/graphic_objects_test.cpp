// Graphic objects drawn on the card: stretched pictures with rectangle
// frames, masked pictures with their outline in the frame colour, both
// stored picture forms, and the hit test through the mask.
#include <gtest/gtest.h>

#include "display/display_fixture.h"
#include "display/display_list.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "platform/win/drawing/gdi.h"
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

// One card of one colour, the index of white in the colour table given.
stack_builder::Stack WhiteCard(const std::vector<pb::Colour>& colours = Colours(), uint8_t white = 0) {
    return pb::OneColourCard(kW, kH, white, colours);
}

// A 16 x 16 picture, green.
pb::Bytes Green16() {
    return pb::Rows8(16, 16, [](int, int) { return uint8_t(2); });
}

// A 16 x 16 mask block, set in the square of columns and rows 2..13.
pb::Bytes SquareMask() {
    return pb::MaskBlock(16, 16, [](int x, int y) { return x >= 2 && x < 14 && y >= 2 && y < 14; });
}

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

// Frames. Unmasked, width 1: the rectangle (left, top, left + width + 1,
// top + height + 1) with a one-pixel pen; width 4: inset 3, the rectangle
// (left + 2, top + 2, left + width - 1, ...). Masked: an outline in the
// frame colour, at width 1 the end pixels of every run; none without a
// frame.
struct FrameObject {
    Rect rect;
    bool masked;  // the 12 x 12 square mask in a 16 x 16 block
    bool lzrw1Rows;
    uint16_t frameWidth;
    uint16_t frameColour;  // colour index + 1
    int pictureWidth;
};

struct FrameProbe {
    int x, y;
    uint32_t colour;
};

struct FrameCase {
    const char* name;
    int depth;
    std::vector<FrameObject> objects;  // ids 5, 6, ...
    std::vector<FrameProbe> probes;
};

const FrameCase kFrames[] = {
    {"WidthOneHugsTheRect",
     32,
     {{Rect{20, 20, 36, 36}, false, false, 1, 3 + 1, 0}},
     {{20, 20, kBlue},
      {36, 20, kBlue},
      {20, 36, kBlue},
      {36, 36, kBlue},
      {28, 36, kBlue},
      {21, 21, kGreen},
      {37, 28, kWhite},
      {19, 28, kWhite}}},
    {"WideFrameIsInsetByHalfItsWidth",
     32,
     {{Rect{20, 20, 52, 52}, false, false, 4, 1 + 1, 16}},
     {{36, 36, kGreen}, {22, 36, kRed}, {36, 22, kRed}, {30, 30, kGreen}, {19, 36, kWhite}}},
    {"MaskedFrameIsAnOutline",
     32,
     {{Rect{10, 10, 26, 26}, true, false, 1, 1 + 1, 0}},
     {{10 + 2, 10 + 8, kRed},
      {10 + 13, 10 + 8, kRed},
      {10 + 8, 10 + 2, kRed},
      {10 + 8, 10 + 13, kRed},
      {10 + 8, 10 + 8, kGreen},
      {10 + 1, 10 + 8, kWhite}}},
    {"MaskedWithoutFrameHasNoOutline",
     32,
     {{Rect{10, 10, 26, 26}, true, false, 0, 1 + 1, 0}},
     {{10 + 2, 10 + 8, kGreen}}},
    {"EightBitDisplayShowsTheSameColours",
     8,
     {{Rect{10, 10, 26, 26}, true, true, 1, 1 + 1, 0}, {Rect{60, 10, 76, 26}, false, false, 1, 3 + 1, 0}},
     {{10 + 8, 10 + 8, kGreen}, {10 + 2, 10 + 8, kRed}, {10 + 1, 10 + 8, kWhite}, {68, 18, kGreen}, {60, 18, kBlue}}},
};

class GraphicFrameTest : public GraphicTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(GraphicFrameTest, FramePixels) {
    const FrameCase& c = GetParam();
    stack_builder::Stack s = WhiteCard();
    uint16_t id = 5;
    for (const FrameObject& o : c.objects)
        s.cards[0].Add(pb::GraphicObject(id++, o.rect, Green16(), o.lzrw1Rows, o.masked ? SquareMask() : pb::Bytes{},
                                         o.frameWidth, o.frameColour, o.pictureWidth));
    Show(s, c.depth);
    for (const FrameProbe& p : c.probes) EXPECT_EQ(WindowColour(p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(Frames, GraphicFrameTest, ::testing::ValuesIn(kFrames),
                         [](const ::testing::TestParamInfo<FrameCase>& i) { return std::string(i.param.name); });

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
    EXPECT_EQ(WindowColour(10 + 0, 10 + 0), kWhite);  // corner, outside the mask
    EXPECT_EQ(WindowColour(10 + 15, 10 + 15), kWhite);
    EXPECT_EQ(WindowColour(10 + 5, 10 + 0), kBlack);  // inside, black picture pixel
    EXPECT_EQ(WindowColour(10 + 12, 10 + 8), kGreen);
    EXPECT_EQ(WindowColour(10 + 0, 10 + 8), kBlack);
    DataBaseHandle node = FindDataBaseObject(16, 5);
    EXPECT_EQ(FindObjectAt(10, 10, 0, 0), 0u);
    EXPECT_EQ(FindObjectAt(15, 10, 0, 0), node);
    EXPECT_EQ(FindObjectAt(26, 18, 0, 0), 0u);
}

TEST_F(GraphicTest, MaskedGraphicWithoutFrameHasNoOutline) {
    stack_builder::Stack s = WhiteCard();
    s.cards[0].Add(pb::GraphicObject(5, Rect{10, 10, 26, 26}, Green16(), false, SquareMask(), 0, 1 + 1));
    Show(s);
    DataBaseNode* n = LockNode(FindDataBaseObject(16, 5));
    ASSERT_NE(n, nullptr);
    EXPECT_NE(n->graphic.mask, 0u);
    EXPECT_EQ(n->graphic.outline, 0u);
    UnlockNode(FindDataBaseObject(16, 5));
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
    s.cards[0].Add(pb::GraphicObject(5, Rect{10, 10, 26, 26}, Green16(), false, SquareMask(), 0, 0));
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

// At 8 bits: a table that starts with the system palette's first four
// colours, so that the card's palette is used as stored, and colours of its
// own at 10 (a red, not the static one) and 11 (a green); 255 white.
std::vector<pb::Colour> KeptColours() {
    std::vector<pb::Colour> c(256, {0, 0, 0});
    c[1] = {128, 0, 0};
    c[2] = {0, 128, 0};
    c[3] = {128, 128, 0};
    c[10] = {220, 30, 30};
    c[11] = {30, 170, 60};
    c[255] = {255, 255, 255};
    return c;
}

// What the main palette is before the first card is shown: none in the
// plug-in, the default palette in the standalone player (here black, white
// and the static red).
struct FirstShowCase {
    const char* name;
    bool mainPalette;
};

class GraphicFirstShowTest : public GraphicTest, public ::testing::WithParamInterface<FirstShowCase> {};

// The first show paints the outline of a masked graphic and the frame of an
// unmasked one in the card's own colour, as every later show does.
TEST_P(GraphicFirstShowTest, FramesTakeTheCardsColours) {
    stack_builder::Stack s = WhiteCard(KeptColours(), 255);
    stack_builder::Card& c = s.cards[0];
    pb::Bytes green = pb::Rows8(16, 16, [](int, int) { return uint8_t(11); });
    c.Add(pb::GraphicObject(5, Rect{10, 10, 26, 26}, green, true, SquareMask(), 1, 10 + 1));
    c.Add(pb::GraphicObject(6, Rect{60, 10, 76, 26}, green, false, {}, 1, 10 + 1));
    StartDisplay(8, kW, kH);
    LoadStack(s);
    if (GetParam().mainPalette) {
        win::LOGPALETTE record;
        record.palVersion = 0x300;
        record.palNumEntries = 256;
        for (win::PALETTEENTRY& e : record.palPalEntry) e = {255, 0, 0, 0};
        record.palPalEntry[0] = {0, 0, 0, 0};
        record.palPalEntry[255] = {255, 255, 255, 0};
        MainPalette = win::CreatePalette(&record);
        ASSERT_NE(MainPalette, 0u);
    }
    gCurCard = GetCardByIndex(1);
    for (int show = 0; show < 2; ++show) {
        SCOPED_TRACE(show);
        ShowCard(gCurCard, 3, 8, 1);
        EXPECT_EQ(WindowColour(10 + 2, 10 + 8), 0xDC1E1Eu);
        EXPECT_EQ(WindowColour(10 + 8, 10 + 8), 0x1EAA3Cu);
        EXPECT_EQ(WindowColour(60, 18), 0xDC1E1Eu);
        EXPECT_EQ(WindowColour(68, 18), 0x1EAA3Cu);
    }
}

INSTANTIATE_TEST_SUITE_P(MainPalettes, GraphicFirstShowTest,
                         ::testing::Values(FirstShowCase{"NoMainPalette", false},
                                           FirstShowCase{"OtherMainPalette", true}),
                         [](const ::testing::TestParamInfo<FirstShowCase>& i) { return std::string(i.param.name); });

}  // namespace
