// A field on the card, pixel by pixel: its frame and fill, the scroll bar's
// arrows, track and thumb with its light and dark strips, short fields with
// squeezed arrows and no thumb, and transparent fields over the card.
#include <gtest/gtest.h>

#include "objects/field_draw.h"
#include "objects/field_fixture.h"
#include "objects/field_record.h"

using namespace field_fixture;

namespace {

constexpr uint32_t kBlackRgb = 0x000000, kLight = 0xC0C0C0, kDark = 0x808080;

struct Probe {
    int x, y;
    uint32_t colour;
    const char* what;
};

class FieldDrawTest : public FieldTest {
protected:
    void ShowField(stack_builder::Object f, uint8_t cardColour = 0) {
        stack_builder::Stack s = picture_builder::OneColourCard(kW, kH, cardColour, Colours());
        s.cards[0].Add(f);
        Show(s);
    }
    void Check(const std::vector<Probe>& probes) {
        for (const Probe& p : probes)
            EXPECT_EQ(WindowColour(p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;
    }
};

// A framed red field at (20, 20)-(120, 100) with a scroll bar: the bar's
// column starts at 104, the arrows are 16 high, the track runs from 36 to
// 84 and the thumb from 36 to 52.
TEST_F(FieldDrawTest, AFramedFieldWithAScrollBar) {
    ShowField(
        TextField(7, {20, 20, 120, 100}, "", {}, field_record::kFieldFrame | field_record::kFieldScrollBar, kRed));
    Check({
        {20, 60, kBlackRgb, "frame, left"},
        {60, 20, kBlackRgb, "frame, top"},
        {60, 99, kBlackRgb, "frame, bottom"},
        {21, 21, kRedRgb, "fill inside the frame"},
        {60, 60, kRedRgb, "fill under the text"},
        {60, 100, kWhiteRgb, "card below the field"},
        {104, 20, kWhiteRgb, "up arrow's light corner"},
        {111, 26, kBlackRgb, "up arrow's tip"},
        {111, 31, kLight, "up arrow's face under the tip"},
        {111, 90, kBlackRgb, "down arrow's tip"},
        {110, 60, kLight, "track"},
        {104, 60, kBlackRgb, "track's left edge"},
        {104, 36, kBlackRgb, "thumb's frame"},
        {110, 37, kWhiteRgb, "thumb's top light strip"},
        {105, 45, kWhiteRgb, "thumb's left light strip"},
        {118, 45, kDark, "thumb's right dark strip"},
        {110, 50, kDark, "thumb's bottom dark strip"},
        {110, 46, kLight, "thumb's face"},
        {119, 30, kBlackRgb, "up arrow's dark right edge"},
        {119, 60, kLight, "the track over the frame's right edge"},
    });
}

TEST_F(FieldDrawTest, AnUnframedFieldIsFilledToItsEdges) {
    ShowField(TextField(7, {20, 20, 120, 100}, "", {}, 0, kBlue));
    Check({
        {20, 20, kBlueRgb, "corner"},
        {118, 98, kBlueRgb, "far corner"},
        // A rectangle without a pen leaves its right and bottom edges.
        {119, 98, kWhiteRgb, "right edge"},
        {118, 99, kWhiteRgb, "bottom edge"},
        {19, 20, kWhiteRgb, "card on the left"},
        {120, 50, kWhiteRgb, "card on the right"},
    });
}

TEST_F(FieldDrawTest, AShortFieldSqueezesItsArrowsAndShowsNoThumb) {
    ShowField(TextField(7, {20, 20, 120, 50}, "", {}, field_record::kFieldScrollBar, kRed));
    DataBaseNode* n = LockNode(Node(7));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(ScrollArrowHeight(n), 15);
    EXPECT_EQ(ScrollThumbShown(n), 0);
    UnlockNode(Node(7));
    Check({
        {104, 20, kWhiteRgb, "up arrow"},
        {104, 35, kWhiteRgb, "down arrow's light corner, 15 below"},
        {110, 49, kBlackRgb, "down arrow's dark bottom"},
    });
}

TEST_F(FieldDrawTest, TheThumbShowsOnlyInFieldsTallerThanThreeAndAHalfArrows) {
    struct Case {
        int height, shown;
    } cases[] = {{56, 0}, {57, 1}, {31, 0}, {100, 1}};
    stack_builder::Stack s = WhiteCard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        DataBaseNode n{};
        n.kind = kFieldKind;
        n.rect = win::RECT{0, 0, 50, c.height};
        EXPECT_EQ(ScrollThumbShown(&n), c.shown);
    }
}

TEST_F(FieldDrawTest, ATransparentFieldShowsTheCardUnderItAndItsText) {
    stack_builder::Object f = TextField(7, {20, 20, 120, 100}, "MMMM", Runs({{0, 0, 1, 24, 0, 0, 255}}), 0, kRed);
    f.flags = field_record::kFlagTransparent;
    ShowField(f, 3);  // a green card
    Check({
        {20, 20, kGreenRgb, "corner: no fill"},
        {60, 90, kGreenRgb, "under the text's area"},
    });
    int blue = 0;
    for (int x = 20; x < 120; ++x)
        for (int y = 20; y < 60; ++y) blue += WindowColour(x, y) == kBlueRgb;
    EXPECT_GT(blue, 20);
}

}  // namespace
