// Buttons on the card at 8 and 32 bits: each shape's frame and fill by pixel
// probes, names and icons, colours outside the palette, frames of
// transparent buttons only while editing, hilites, regions and the object
// mask.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "display/icon_builder.h"
#include "display/icons.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "objects/action_record.h"
#include "objects/button_draw.h"
#include "objects/button_fixture.h"
#include "objects/button_record.h"
#include "objects/tool_state.h"
#include "platform/win/drawing/gdi.h"

using namespace button_fixture;
using stack_builder::Rect;

namespace {

// The tests build a one-card green stack with buttons, show it on the headless display and compare
// single pixels of the window with expected colours. Show and ShowOne go from stack to visible
// card; WindowColour and Find then read the result. Some tests also lock a button's node and call
// the drawing, hilite or region code directly, and each lock is paired with an Unlock. A test that
// needs a second stack calls TearDown and SetUp itself, so the new card starts on a new display.
// The suites run at both 8 and 32 bits.
constexpr uint32_t kBlack = 0x000000;
// The rectangle of the buttons probed.
constexpr int L = 20, T = 10, R = 120, B = 50;

// Red and black halves on the left, transparent on the right.
icon_builder::Bytes HalfIcon() {
    // The first function gives a palette index and the second marks transparent pixels. So (2, 2)
    // is red, (2, 10) is black, and (10, y) is transparent for any y.
    return icon_builder::Icon(
        16, 16, 4, {{0, 0, 0}, {255, 0, 0}}, [](int, int y) { return y < 8 ? 1u : 0u; },
        [](int x, int) { return x >= 8; });
}

class ButtonDrawTest : public DisplayTest, public ::testing::WithParamInterface<int> {
protected:
    // The frame mode is a global that one test sets to 1. It is cleared here so that the setting
    // cannot carry over into a later test.
    void TearDown() override {
        gObjectFrameMode = 0;
        DisplayTest::TearDown();
    }
    // The order matters: the card can be looked up only once the stack is loaded, and ShowCard is
    // given the card found.
    void Show(stack_builder::Stack s) {
        StartDisplay(GetParam(), kW, kH);
        LoadStack(s);
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 1);
    }
    // The icon goes into the stack as resource 5 whether or not the button uses it; a button picks
    // it by storing 5 at kIconID.
    void ShowOne(const stack_builder::Object& button) {
        stack_builder::Stack s = GreenCard();
        s.cards[0].Add(button);
        s.resources.push_back({kIconType, 5, "", 0, HalfIcon()});
        Show(s);
    }
    // The bounds of the pixels of a colour inside the button's rectangle.
    bool Find(uint32_t colour, win::RECT* found) const {
        *found = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        // The search covers rows 10 to 49 and columns 20 to 119 whatever the size of the button
        // shown. For the icon test's button, which reaches row 69, the part below row 49 is not
        // searched.
        for (int y = T; y < B; ++y)
            for (int x = L; x < R; ++x)
                if (WindowColour(x, y) == colour) {
                    // The right and bottom bounds are one past the last match, as usual for a
                    // RECT. A single matching pixel at (30, 20) gives 30, 20, 31, 21.
                    found->left = std::min<int>(found->left, x);
                    found->top = std::min<int>(found->top, y);
                    found->right = std::max<int>(found->right, x + 1);
                    found->bottom = std::max<int>(found->bottom, y + 1);
                }
        // With no match left keeps its starting value, and the rectangle is inside out. Callers
        // must test the result before they use the bounds.
        return found->left != INT_MAX;
    }
    // The height is measured by the drawing code's own function on the window's device context, so
    // the expected positions follow the font in use and not a fixed number.
    int LineHeight() {
        win::HDC dc = win::GetDC(window_);
        int h = ButtonLineHeight(dc);
        win::ReleaseDC(window_, dc);
        return h;
    }
};

// A window position and the RGB value expected there.
struct Probe {
    int x, y;
    uint32_t colour;
};

struct ShapeCase {
    uint16_t shape;
    std::vector<Probe> probes;
};

TEST_P(ButtonDrawTest, EachShapeHasItsFrameAndFill) {
    // Probes on row 30 or column 70 cross an edge at its middle, away from the corners. For shape
    // 1 the border takes columns 20 to 23, the fill 24 and 25, and the inner frame starts at 26.
    // For shape 3 the face's right edge is column 117 and the shadow takes 118 and 119, so column
    // 116 is still fill.
    const ShapeCase cases[] = {
        // Rounded: the corners stay card, the edges are black, a shadow line
        // along the bottom and right edges.
        {0,
         {{L, T, kGreenRgb},
          {L, 30, kBlack},
          {70, T, kBlack},
          {70, B - 1, kBlack},
          {R - 1, 30, kBlack},
          {70, B - 2, kRedRgb},
          {40, 20, kRedRgb},
          {R, 30, kGreenRgb},
          {L - 1, 30, kGreenRgb}}},
        // The default button: a 4-pixel border, a ring of fill, then shape 0
        // inset by 6.
        {1,
         {{L + 1, 30, kBlack},
          {L + 3, 30, kBlack},
          {L + 5, 30, kRedRgb},
          {L + 6, 30, kBlack},
          {L + 10, 30, kRedRgb},
          {70, T + 6, kBlack},
          {R - 7, 30, kBlack},
          {L - 1, 30, kGreenRgb}}},
        {2,
         {{L, T, kBlack},
          {R - 1, B - 1, kBlack},
          {L + 1, T + 1, kRedRgb},
          {R - 2, B - 2, kRedRgb},
          {R, B, kGreenRgb},
          {L - 1, T, kGreenRgb}}},
        // The face to right - 2 and bottom - 2, the shadow two pixels wide
        // from 2 pixels in.
        {3,
         {{R - 1, T, kGreenRgb},
          {R - 1, T + 2, kBlack},
          {R - 2, T + 3, kBlack},
          {R - 3, T + 3, kBlack},
          {R - 4, T + 3, kRedRgb},
          {L, B - 1, kGreenRgb},
          {L + 2, B - 1, kBlack},
          {L + 1, B - 4, kRedRgb},
          {L, T, kBlack}}},
        // Transparent: nothing at all.
        {4, {{L, T, kGreenRgb}, {L, 30, kGreenRgb}, {70, 30, kGreenRgb}, {R - 1, B - 1, kGreenRgb}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.shape);
        ShowOne(ShapedButton(7, Rect{L, T, R, B}, c.shape));
        for (const Probe& p : c.probes) EXPECT_EQ(WindowColour(p.x, p.y), p.colour) << p.x << "," << p.y;
        // The fixture is restarted by hand for the next shape. SetUp also runs after the last one,
        // because the framework will call TearDown once more at the end of the test.
        TearDown();
        SetUp();
    }
}

TEST_P(ButtonDrawTest, NameIsCentredInItsColourAndClippedInsideTheFrame) {
    ShowOne(ShapedButton(7, Rect{L, T, R, B}, 2, "Go", 0x08));
    win::RECT name;
    ASSERT_TRUE(Find(kBlueRgb, &name));
    // Both sums are twice a centre, here 70. The tolerance allows for rounding and for glyphs
    // whose ink is not centred in their advance width.
    EXPECT_NEAR((name.left + name.right) / 2.0, (L + R) / 2.0, 1.5);
    int lineHeight = LineHeight();
    // With a line height of 16 the top would be 10 + (40 - 16) / 2 = 22. The ink may be smaller
    // than the line, so the checks below are limits and not equalities.
    int top = T + (B - T - lineHeight) / 2;
    EXPECT_GE(name.top, top);
    EXPECT_LE(name.bottom, top + lineHeight);
    TearDown();
    SetUp();
    // A name wider than the button stops 2 pixels inside its sides.
    ShowOne(ShapedButton(7, Rect{L, T, L + 30, B}, 2, "WWWWWWWWWWWWWW", 0x08));
    // The button covers columns 20 to 49 and its frame takes the outer two. Columns 21 and 48 must
    // stay fill, which leaves 22 to 47 for the name.
    EXPECT_EQ(WindowColour(L + 1, 30), kRedRgb);
    EXPECT_EQ(WindowColour(L + 28, 30), kRedRgb);
    ASSERT_TRUE(Find(kBlueRgb, &name));
    EXPECT_GE(name.left, L + 2);
    EXPECT_LE(name.right, L + 28);
}

TEST_P(ButtonDrawTest, ColourIndicesOutsideThePaletteDrawBlack) {
    // Stored numbers are the palette index plus one, so 4 means entry 3, 0 means -1 and 300 means
    // 299.
    struct Case {
        uint16_t text, fill;
        uint32_t textRgb, fillRgb;
    };
    const Case cases[] = {
        {kBlue, kRed, kBlueRgb, kRedRgb},
        {0, 0, kBlack, kBlack},       // index -1
        {300, 1000, kBlack, kBlack},  // past the 256 entries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ShowOne(ShapedButton(7, Rect{L, T, R, B}, 2, "MMMM", 0x08)
                    .U16(button_record::kTextColour, c.text)
                    .U16(button_record::kFillColour, c.fill));
        // This point lies inside the frame but near the corner, away from the centred name, so it
        // shows the fill alone.
        EXPECT_EQ(WindowColour(L + 3, T + 3), c.fillRgb);
        win::RECT found;
        // When name and fill are both black the name cannot be told apart, so the search is made
        // just for differing colours.
        if (c.textRgb != c.fillRgb) { EXPECT_TRUE(Find(c.textRgb, &found)); }
        TearDown();
        SetUp();
    }
}

TEST_P(ButtonDrawTest, IconSitsAboveTheNameCentredAsABlock) {
    ShowOne(ShapedButton(7, Rect{L, T, R, 70}, 4, "Go", 0x08 | 0x10).U16(button_record::kIconID, 5));
    int lineHeight = LineHeight();
    // The block is the icon's 16 rows plus one and a half line heights. With a line height of 16
    // it is 40 high, and 10 + (60 - 40) / 2 puts the icon at row 20. The sum stays a double so
    // that halves are cut once, at the end.
    double iconTop = T + ((70 - T) - (16 + 1.5 * lineHeight)) / 2;
    int centre = L + (R - L) / 2;
    win::RECT red;
    // Shape 4 paints no fill, so any red found here comes from the icon. Its red part should span
    // columns 62 to 69.
    ASSERT_TRUE(Find(kRedRgb, &red));
    EXPECT_EQ(red.left, centre - 8);
    EXPECT_EQ(red.top, int(iconTop));
    EXPECT_EQ(red.right, centre);
    EXPECT_EQ(WindowColour(centre - 8, int(iconTop) + 8), kBlack);
    // The icon's transparent half shows the card.
    EXPECT_EQ(WindowColour(centre + 2, int(iconTop) + 2), kGreenRgb);
    win::RECT name;
    ASSERT_TRUE(Find(kBlueRgb, &name));
    EXPECT_GE(name.top, int(iconTop) + 16);
    // Without the look bit the icon is not drawn, and the name is centred.
    TearDown();
    SetUp();
    ShowOne(ShapedButton(7, Rect{L, T, R, 70}, 4, "Go", 0x08).U16(button_record::kIconID, 5));
    EXPECT_FALSE(Find(kRedRgb, &red));
}

TEST_P(ButtonDrawTest, TransparentButtonsAreFramedOnlyWhileEditing) {
    stack_builder::Object masked = ShapedButton(8, Rect{L, 60, L + 32, 76}, 6);
    masked.Add(
        stack_builder::Action(action_record::kButtonMask).Data(picture_builder::MaskBlock(32, 16, [](int x, int) {
            return x < 16;
        })));
    stack_builder::Stack s = GreenCard();
    s.cards[0].Add(ShapedButton(7, Rect{L, T, R, B}, 4)).Add(masked);
    // The mode must be set before Show, since the card's buttons are drawn there.
    gObjectFrameMode = 1;
    Show(s);
    EXPECT_EQ(WindowColour(L, 30), kBlack);
    EXPECT_EQ(WindowColour(R - 1, 30), kBlack);
    EXPECT_EQ(WindowColour(70, 30), kGreenRgb);
    // The masked button's outline: its edge black, inside and outside card.
    EXPECT_EQ(WindowColour(L, 68), kBlack);
    // The mask covers the left 16 of the button's 32 columns, so this pixel is inside the outline
    // and the next one, at 24, is beyond it.
    EXPECT_EQ(WindowColour(L + 8, 68), kGreenRgb);
    EXPECT_EQ(WindowColour(L + 24, 68), kGreenRgb);
    // Drawn for another window (a print or zoom view): no frames.
    DataBaseNode* node = Node(7);
    win::HDC dc = win::GetDC(window_);
    // The window is whitened first, so a frame drawn by the calls below would stand out against
    // it.
    win::PatBlt(dc, 0, 0, kW, kH, win::WHITENESS);
    DrawButton(dc, node, 0);
    Unlock(7);
    node = Node(8);
    DrawButton(dc, node, 0);
    Unlock(8);
    win::ReleaseDC(window_, dc);
    EXPECT_EQ(WindowColour(L, 30), 0xFFFFFFu);
    EXPECT_EQ(WindowColour(L, 68), 0xFFFFFFu);
    gObjectFrameMode = 0;
    TearDown();
    SetUp();
    Show(s);
    EXPECT_EQ(WindowColour(L, 30), kGreenRgb);
    EXPECT_EQ(WindowColour(L, 68), kGreenRgb);
}

TEST_P(ButtonDrawTest, NodeMarkedNotDrawnIsSkipped) {
    ShowOne(ShapedButton(7, Rect{L, T, R, B}, 2));
    DataBaseNode* node = Node(7);
    // The flag is set after the card was shown, and the window is then whitened, so the pixels
    // checked tell whether this one DrawButton call painted anything.
    node->button.notDrawn = 1;
    win::HDC dc = win::GetDC(window_);
    win::PatBlt(dc, 0, 0, kW, kH, win::WHITENESS);
    DrawButton(dc, node, window_);
    win::ReleaseDC(window_, dc);
    Unlock(7);
    EXPECT_EQ(WindowColour(L, T), 0xFFFFFFu);
    EXPECT_EQ(WindowColour(40, 20), 0xFFFFFFu);
}

TEST_P(ButtonDrawTest, HiliteInvertsTheShapeAndASecondUndoesIt) {
    stack_builder::Object masked = ShapedButton(8, Rect{L, 60, L + 32, 76}, 5);
    masked.Add(
        stack_builder::Action(action_record::kButtonMask).Data(picture_builder::MaskBlock(32, 16, [](int x, int) {
            return x < 16;
        })));
    stack_builder::Stack s = GreenCard();
    s.cards[0].Add(ShapedButton(7, Rect{L, T, R, B}, 0)).Add(masked);
    Show(s);
    DataBaseNode* node = Node(7);
    HiliteButton(node, window_);
    // The check asks for a change and not for a certain colour, so it holds at both depths.
    EXPECT_NE(WindowColour(40, 20), kRedRgb);
    EXPECT_EQ(WindowColour(L, T), kGreenRgb);  // outside the rounded region
    HiliteButton(node, window_);
    EXPECT_EQ(WindowColour(40, 20), kRedRgb);
    Unlock(7);
    // A masked button inverts only where its mask is set.
    node = Node(8);
    HiliteButton(node, window_);
    EXPECT_NE(WindowColour(L + 4, 68), kGreenRgb);
    EXPECT_EQ(WindowColour(L + 20, 68), kGreenRgb);
    HiliteButton(node, window_);
    EXPECT_EQ(WindowColour(L + 4, 68), kGreenRgb);
    Unlock(8);
}

TEST_P(ButtonDrawTest, OutlinesShowAndHideWithCtrlAndShift) {
    stack_builder::Object masked = ShapedButton(8, Rect{L, 60, L + 32, 76}, 7);
    masked.Add(
        stack_builder::Action(action_record::kButtonMask).Data(picture_builder::MaskBlock(32, 16, [](int x, int) {
            return x < 16;
        })));
    stack_builder::Stack s = GreenCard();
    s.cards[0].Add(ShapedButton(7, Rect{L, T, R, B}, 4)).Add(masked);
    Show(s);
    ShowButtonOutlines(window_, 1);
    // As with the hilite, the outline's colour is left open; what counts is that the edge pixel
    // changes and the one beside it does not.
    EXPECT_NE(WindowColour(L, 30), kGreenRgb);
    EXPECT_EQ(WindowColour(L + 1, 30), kGreenRgb);
    EXPECT_NE(WindowColour(L, 68), kGreenRgb);
    EXPECT_EQ(WindowColour(L + 8, 68), kGreenRgb);
    ShowButtonOutlines(window_, 1);  // already shown: nothing more
    EXPECT_NE(WindowColour(L, 30), kGreenRgb);
    ShowButtonOutlines(window_, 0);
    EXPECT_EQ(WindowColour(L, 30), kGreenRgb);
    EXPECT_EQ(WindowColour(L, 68), kGreenRgb);
}

INSTANTIATE_TEST_SUITE_P(Depths, ButtonDrawTest, ::testing::Values(8, 32));

// A separate suite that borrows the fixture's helpers. The base suite's tests are not run again
// under it, and it needs its own instantiation below.
class ButtonRegionTest : public ButtonDrawTest {};

TEST_P(ButtonRegionTest, RegionsFollowTheShape) {
    stack_builder::Stack s = GreenCard();
    s.cards[0]
        .Add(ShapedButton(1, Rect{L, T, R, B}, 0))
        .Add(ShapedButton(3, Rect{L, T, R, B}, 3))
        .Add(ShapedButton(4, Rect{L, T, R, B}, 4))
        .Add(ShapedButton(5, Rect{L, T, R, B}, 4, "Go", 0x08));
    Show(s);
    // Tells whether a point is in a button's region; a button without one is never hit. The result
    // is taken before the node is unlocked, because the pointer is used only under the lock. All
    // four buttons share one rectangle, so their answers differ by shape and name alone.
    auto in = [](uint16_t id, int x, int y) {
        DataBaseNode* n = Node(id);
        bool hit = n->region && win::PtInRegion(n->region, x, y);
        Unlock(id);
        return hit;
    };
    EXPECT_FALSE(in(1, L, T));
    EXPECT_TRUE(in(1, 70, T));
    EXPECT_TRUE(in(1, 70, B));  // one pixel past, as the round region is made
    // The region starts lower at the right edge than the painted shadow does: row 12 is already
    // black on screen, while the region takes in row 14 and not row 13.
    EXPECT_FALSE(in(3, R - 1, T + 3));
    EXPECT_TRUE(in(3, R - 1, T + 4));
    EXPECT_FALSE(in(3, L, B - 1));
    // Shape 4 with neither icon nor name has no region at all.
    DataBaseNode* n = Node(4);
    EXPECT_EQ(n->region, 0u);
    Unlock(4);
    // With a name only, the name's box.
    int lineHeight = LineHeight();
    // With a line height of 16 the box starts at row 22, so row 22 hits and row 21 misses.
    int nameTop = T + (B - T - lineHeight) / 2;
    EXPECT_TRUE(in(5, 70, nameTop));
    EXPECT_FALSE(in(5, 70, nameTop - 1));
    EXPECT_FALSE(in(5, L, T));
}

TEST_P(ButtonRegionTest, ObjectMaskHoldsTheFramesInBlack) {
    stack_builder::Stack s = GreenCard();
    s.cards[0].Add(ShapedButton(1, Rect{L, T, R, B}, 0)).Add(ShapedButton(2, Rect{L, 60, R, 90}, 4));
    Show(s);
    // In the mask 0 is black and 1 is white. The filled face of the rounded button is 0 as well as
    // its edge, while its cut corner stays 1. The test owns the bitmap and deletes it.
    win::HBITMAP mask = MakeObjectMask();
    ASSERT_NE(mask, 0u);
    EXPECT_EQ(win::testing::SurfacePixel(mask, L, T), 1u);
    EXPECT_EQ(win::testing::SurfacePixel(mask, 40, 20), 0u);
    EXPECT_EQ(win::testing::SurfacePixel(mask, 70, T), 0u);
    // A transparent button has no frame in the mask.
    EXPECT_EQ(win::testing::SurfacePixel(mask, 70, 75), 1u);
    win::DeleteObject(mask);
}

INSTANTIATE_TEST_SUITE_P(Depths, ButtonRegionTest, ::testing::Values(8, 32));

}  // namespace
