// The demo stack as the player shows it: its group background with the
// background graphic on every card of the group, its own-picture card with
// masked graphics in both stored forms, and its buttons and fields listed.
#include <gtest/gtest.h>

#include "display/display_fixture.h"
#include "display/display_list.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "support/demo_stack.h"

namespace {

class DemoStackTest : public DisplayTest {
protected:
    void ShowDemoCard(int index) {
        gCurCard = GetCardByIndex(index);
        ClearDataBase();
        ShowCard(gCurCard, 3, 8, 1);
    }
};

TEST_F(DemoStackTest, GroupCardsShareTheLandscapeAndTheSun) {
    StartDisplay(32, demo_stack::kWidth, demo_stack::kHeight);
    // The four cards of the group and its neighbour, without the media pages.
    stack_builder::Stack demo = demo_stack::DemoStack();
    std::erase_if(demo.cards, [](const stack_builder::Card& c) { return c.id > 4; });
    LoadStack(demo);
    ASSERT_EQ(CountCards(), 4);
    const int last = CountCards();
    uint32_t sky = 0, grass = 0, sun = 0;
    for (int index : {1, 2, last}) {
        ShowDemoCard(index);
        if (index == 1) {
            sky = WindowColour(200, 100);
            grass = WindowColour(200, 330);
            sun = WindowColour(432, 72);
        }
        EXPECT_EQ(WindowColour(200, 100), sky) << index;
        EXPECT_EQ(WindowColour(200, 330), grass) << index;
        EXPECT_EQ(WindowColour(432, 72), sun) << index;
        // The sun's corner lies outside its circular mask.
        EXPECT_EQ(WindowColour(401, 41), WindowColour(300, 41)) << index;
        EXPECT_NE(FindDataBaseObject(kGraphicKind, 10), 0u) << index;
    }
    EXPECT_NE(sky, grass);
    EXPECT_NE(sun, sky);
}

TEST_F(DemoStackTest, CardsListTheirObjects) {
    StartDisplay(32, demo_stack::kWidth, demo_stack::kHeight);
    LoadStack(demo_stack::DemoStack());
    ShowDemoCard(1);
    EXPECT_NE(FindDataBaseObject(kButtonKind, 11), 0u);
    EXPECT_NE(FindDataBaseObject(kFieldKind, 12), 0u);
    EXPECT_EQ(FindObjectAt(460, 315, 0, 0), FindDataBaseObject(kButtonKind, 11));
    ShowDemoCard(3);
    EXPECT_EQ(FindDataBaseObject(kGraphicKind, 10), 0u);
    // The diamond (PackBits) and the ring (LZRW1 rows) through their masks.
    EXPECT_EQ(FindObjectAt(100, 100, 0, 0), FindDataBaseObject(kGraphicKind, 30));
    EXPECT_EQ(FindObjectAt(62, 62, 0, 0), 0u);
    EXPECT_EQ(FindObjectAt(305, 140, 0, 0), FindDataBaseObject(kGraphicKind, 31));
    EXPECT_EQ(FindObjectAt(340, 140, 0, 0), 0u);   // the ring's hole
    EXPECT_EQ(WindowColour(70, 100), 0x1428C8u);   // the diamond's blue half
    EXPECT_EQ(WindowColour(130, 100), 0x1EAA3Cu);  // and its green half
}

}  // namespace
