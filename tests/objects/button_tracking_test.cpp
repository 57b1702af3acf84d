// Pressing buttons: the hilite following the pointer out and back in,
// releases inside and outside, drop targets, masked buttons, and roll-over
// buttons run once per entry, also while another button is held.
#include <gtest/gtest.h>

#include "display/show_card.h"
#include "document/card_list.h"
#include "objects/action_record.h"
#include "objects/button_fixture.h"
#include "objects/button_tracking.h"
#include "platform/win/windows/window.h"

using namespace button_fixture;
using stack_builder::Rect;

namespace {

// A plain button, a drop target, one without auto-hilite, a masked one
// (left half) and two roll-over buttons side by side.
constexpr uint16_t kPlain = 1, kDrop = 2, kNoHilite = 3, kMasked = 4, kRollA = 11, kRollB = 12;
const Rect kPlainRect{10, 10, 50, 40}, kDropRect{10, 60, 50, 90}, kNoHiliteRect{60, 60, 100, 90};
const Rect kMaskedRect{110, 60, 142, 76}, kRollARect{60, 10, 90, 40}, kRollBRect{90, 10, 120, 40};

class TrackingTest : public DisplayTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        gButtonTracking = gButtonInside = 0;
        gTrackedButton = 0;
        gLastRollOver = 65535;
        stack_builder::Stack s = GreenCard();
        stack_builder::Object masked = ShapedButton(kMasked, kMaskedRect, 5);
        masked.Add(
            stack_builder::Action(action_record::kButtonMask).Data(picture_builder::MaskBlock(32, 16, [](int x, int) {
                return x < 16;
            })));
        stack_builder::Object drop = ShapedButton(kDrop, kDropRect, 2);
        drop.flags = 0x100;
        stack_builder::Object rollA = ShapedButton(kRollA, kRollARect, 2), rollB = ShapedButton(kRollB, kRollBRect, 2);
        rollA.flags = rollB.flags = 0x80;
        s.cards[0]
            .Add(ShapedButton(kPlain, kPlainRect, 2))
            .Add(drop)
            .Add(ShapedButton(kNoHilite, kNoHiliteRect, 2, "", 0x04))
            .Add(masked)
            .Add(rollA)
            .Add(rollB);
        StartDisplay(GetParam(), kW, kH);
        LoadStack(s);
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 1);
    }
    void TearDown() override {
        win::ReleaseCapture();
        DisplayTest::TearDown();
    }
    // Inverted from its face (red, or the card under a masked button).
    bool Hilited(const Rect& r, uint32_t face = kRedRgb) const { return WindowColour(r.left + 4, r.top + 4) != face; }
};

// One step of a press: down on a button, a move, or the release.
struct Step {
    char what;  // 'd' down on the button, 'm' move, 'u' up
    int x, y;
    bool hilited;  // the button looks pressed afterwards
};

struct PressCase {
    const char* name;
    uint16_t button;
    Rect rect;
    std::vector<Step> steps;
    bool runs;  // the release ran the button
    uint32_t face = kRedRgb;
};

TEST_P(TrackingTest, HiliteFollowsThePointerAndOnlyAReleaseInsideRuns) {
    const PressCase cases[] = {
        {"out and back in, released inside",
         kPlain,
         kPlainRect,
         {{'d', 20, 20, true}, {'m', 55, 20, false}, {'m', 30, 30, true}, {'m', 31, 30, true}, {'u', 0, 0, false}},
         true},
        {"released outside",
         kPlain,
         kPlainRect,
         {{'d', 20, 20, true}, {'m', 20, 45, false}, {'u', 0, 0, false}},
         false},
        {"a drop target cannot be pressed", kDrop, kDropRect, {{'d', 20, 70, false}, {'u', 0, 0, false}}, false},
        {"without auto-hilite",
         kNoHilite,
         kNoHiliteRect,
         {{'d', 70, 70, false}, {'m', 20, 70, false}, {'m', 70, 70, false}, {'u', 0, 0, false}},
         true},
        // Only the mask's pixels count: its right half is outside.
        {"masked button",
         kMasked,
         kMaskedRect,
         {{'d', 112, 62, true}, {'m', 135, 62, false}, {'m', 114, 64, true}, {'m', 135, 62, false}, {'u', 0, 0, false}},
         false,
         kGreenRgb},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        DataBaseHandle node = FindDataBaseObject(48, c.button);
        ASSERT_NE(node, 0u);
        bool pressed = false;
        for (const Step& s : c.steps) {
            if (s.what == 'd') {
                TrackButtonDown(window_, node);
                pressed = gTrackedButton == node;
            } else if (s.what == 'm') {
                EXPECT_EQ(TrackButtonMove(window_, s.x, s.y), pressed ? 1 : 0);
            } else {
                TrackButtonUp(window_);
                EXPECT_EQ(win::GetCapture(), 0u);
            }
            EXPECT_EQ(Hilited(c.rect, c.face), s.hilited) << s.what << " " << s.x << "," << s.y;
        }
        // A run lets go of the button; a release outside keeps nothing running.
        EXPECT_EQ(c.runs, pressed && gTrackedButton == 0);
        EXPECT_EQ(gButtonTracking, 0u);
        gTrackedButton = 0;
    }
}

TEST_P(TrackingTest, RollOverButtonsRunOncePerEntry) {
    struct Move {
        int x, y;
        bool runs;
    };
    const Move moves[] = {
        {70, 20, true},                    // onto A
        {75, 25, false},                   // within A
        {95, 20, true},                    // straight onto B
        {85, 20, true},                    // back onto A
        {86, 21, false}, {70, 50, false},  // over no roll-over button: forgotten
        {70, 20, true},                    // onto A again
        {20, 20, false},                   // a plain button is not a roll-over
        {70, 20, true},
    };
    for (const Move& m : moves) {
        uint16_t before = gLastRollOver;
        int used = TrackButtonMove(window_, m.x, m.y);
        bool ran = used == 1 && gLastRollOver != before && gLastRollOver != 65535;
        EXPECT_EQ(ran, m.runs) << m.x << "," << m.y;
    }
}

TEST_P(TrackingTest, RollOverWhileAButtonIsHeldLetsItGo) {
    DataBaseHandle plain = FindDataBaseObject(48, kPlain);
    TrackButtonDown(window_, plain);
    ASSERT_TRUE(Hilited(kPlainRect));
    EXPECT_EQ(TrackButtonMove(window_, 70, 20), 1);
    EXPECT_EQ(gLastRollOver, kRollA);
    EXPECT_EQ(gTrackedButton, 0u);
    // The held button is no longer drawn pressed.
    EXPECT_FALSE(Hilited(kPlainRect));
    // Coming back and releasing over it runs nothing and changes nothing.
    EXPECT_EQ(TrackButtonMove(window_, 20, 20), 0);
    TrackButtonUp(window_);
    EXPECT_FALSE(Hilited(kPlainRect));
    EXPECT_EQ(win::GetCapture(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Depths, TrackingTest, ::testing::Values(8, 32));

}  // namespace
