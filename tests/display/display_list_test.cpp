// The display list: node order and positions, hit testing front-most first,
// the clip region, hidden objects and the object cursors.
#include <gtest/gtest.h>

#include <vector>

#include "display/clip_region.h"
#include "display/display_fixture.h"
#include "display/display_list.h"
#include "display/object_cursors.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "objects/field_record.h"
#include "platform/win/drawing/gdi.h"
#include "support/picture_builder.h"

namespace pb = picture_builder;
using stack_builder::Rect;

namespace {

constexpr int kW = 128, kH = 64;

// All 256 palette entries are white, so the bare card is white whatever index its picture uses.
stack_builder::Stack OneCard() { return pb::OneColourCard(kW, kH, 0, std::vector<pb::Colour>(256, {255, 255, 255})); }

// Style 2 gives a button that is hit anywhere in its rectangle; the mask tests pass 5 or 6
// instead. The flags word goes into the record as given.
stack_builder::Object PlainButton(uint16_t id, Rect r, uint16_t style = 2, uint16_t flags = 0) {
    stack_builder::Object b = stack_builder::Button(id, r);
    b.U16(button_record::kShape, style);
    b.flags = flags;
    return b;
}

// Gives 0 when there is no node to lock, so a search that finds nothing fails the id comparison
// instead of crashing the test; the tests number their objects from 1.
uint16_t IdOf(DataBaseHandle h) {
    DataBaseNode* n = LockNode(h);
    if (!n) return 0;
    uint16_t id = n->id;
    UnlockNode(h);
    return id;
}

class ListTest : public DisplayTest {
protected:
    // The display must be up before the stack is loaded, because loading converts pictures to its
    // depth. Card indexes start at 1.
    void Show(const stack_builder::Stack& s) {
        StartDisplay(32, kW, kH);
        LoadStack(s);
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 1);
    }
};

// The rectangles are left, top, right, bottom and share x 30 to 59, y 20 to 39. Point (40, 30)
// lies in both, and button 6 wins because it was added later and so stands nearer the front; (15,
// 15) lies in button 5 alone.
TEST_F(ListTest, OverlappingButtonsFindTheFrontMost) {
    stack_builder::Stack s = OneCard();
    s.cards[0].Add(PlainButton(5, {10, 10, 60, 40})).Add(PlainButton(6, {30, 20, 90, 50}));
    Show(s);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{5, 6}));
    EXPECT_EQ(IdOf(FindObjectAt(40, 30, 0, 0)), 6);
    EXPECT_EQ(IdOf(FindObjectAt(15, 15, 0, 0)), 5);
    EXPECT_EQ(FindObjectAt(100, 5, 0, 0), 0u);
    // The node passed as skipNode is never the answer.
    EXPECT_EQ(IdOf(FindObjectAt(40, 30, 0, FindDataBaseObject(48, 6))), 5);
}

// Flag 0x80 marks button 5 as a roll-over button, and a third argument of 1 limits the search to
// such buttons. Both share one rectangle with 6 in front, so the answer 5 shows that 6 was passed
// over and did not end the search.
TEST_F(ListTest, RollOverSearchFindsOnlyRollOverButtons) {
    stack_builder::Stack s = OneCard();
    s.cards[0].Add(PlainButton(5, {10, 10, 60, 40}, 2, 0x80)).Add(PlainButton(6, {10, 10, 60, 40}));
    Show(s);
    EXPECT_EQ(IdOf(FindObjectAt(20, 20, 0, 0)), 6);
    EXPECT_EQ(IdOf(FindObjectAt(20, 20, 1, 0)), 5);
}

// Style 6 with no mask block in the record: the button still gets its node, but the search does
// not fall back to its rectangle.
TEST_F(ListTest, MaskedButtonWithoutItsMaskIsNeverHit) {
    stack_builder::Stack s = OneCard();
    s.cards[0].Add(PlainButton(5, {10, 10, 60, 40}, 6));
    Show(s);
    EXPECT_NE(FindDataBaseObject(48, 5), 0u);
    EXPECT_EQ(FindObjectAt(20, 20, 0, 0), 0u);
}

// The mask is relative to the button's corner, so columns 0 to 15 cover card x 10 to 25. Point x
// 12 is column 2 and hits; x 40 is column 30, inside the rectangle but unset; x 42 is the right
// edge, which is already outside.
TEST_F(ListTest, MaskedButtonIsHitOnlyInsideItsMask) {
    stack_builder::Stack s = OneCard();
    stack_builder::Object b = PlainButton(5, {10, 10, 42, 26}, 5);
    // Left half of the button's 32 x 16 rectangle.
    pb::Bytes mask = pb::MaskBlock(32, 16, [](int x, int) { return x < 16; });
    b.Add(stack_builder::Action(action_record::kButtonMask).Data(mask));
    s.cards[0].Add(b);
    Show(s);
    EXPECT_EQ(IdOf(FindObjectAt(12, 12, 0, 0)), 5);
    EXPECT_EQ(FindObjectAt(40, 12, 0, 0), 0u);
    EXPECT_EQ(FindObjectAt(10 + 32, 12, 0, 0), 0u);
}

struct InsertCase {
    int position;
    std::vector<uint16_t> order;
};

class InsertTest : public ListTest, public ::testing::WithParamInterface<InsertCase> {};

// Button 9 belongs to card 2, which is not shown, so it enters the list only through the call
// under test.
TEST_P(InsertTest, PositionIsOneBased) {
    stack_builder::Stack s = OneCard();
    s.cards[0].Add(PlainButton(1, {0, 0, 4, 4})).Add(PlainButton(2, {0, 0, 4, 4})).Add(PlainButton(3, {0, 0, 4, 4}));
    stack_builder::Card& other = s.AddCard(2);
    other.Add(PlainButton(9, {0, 0, 4, 4}));
    Show(s);
    Handle card = GetCardByIndex(2);
    // The record pointer points into the card's memory block, so the lock has to last until the
    // node has been added.
    HandleLock l(card);
    ASSERT_NE(AddButtonToDataBase(GetFirstObjectPtr(card), GetParam().position), 0u);
    EXPECT_EQ(DisplayListIds(), GetParam().order);
}

// Position 2 puts 9 in the second place, giving 1, 9, 2, 3. Position 0 acts like 1, while -1 and a
// position past the end, such as 40, both append.
INSTANTIATE_TEST_SUITE_P(Positions, InsertTest,
                         ::testing::Values(InsertCase{0, {9, 1, 2, 3}}, InsertCase{1, {9, 1, 2, 3}},
                                           InsertCase{2, {1, 9, 2, 3}}, InsertCase{3, {1, 2, 9, 3}},
                                           InsertCase{-1, {1, 2, 3, 9}}, InsertCase{40, {1, 2, 3, 9}}));

// Each add function checks the record's kind: handed a button, the field and graphic versions
// return 0 and leave the list as it was.
TEST_F(ListTest, AddRefusesRecordsOfAnotherKind) {
    stack_builder::Stack s = OneCard();
    s.cards[0].Add(PlainButton(1, {0, 0, 4, 4}));
    Show(s);
    HandleLock l(gCurCard);
    const uint8_t* button = GetFirstObjectPtr(gCurCard);
    EXPECT_EQ(AddFieldToDataBase(button, -1), 0u);
    EXPECT_EQ(AddGraphicToDataBase(button, -1), 0u);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{1}));
}

// 'C' moves a node one place towards the front, which is the end of the list, and 'F' one place
// towards the back. A last argument of 1 takes it all the way. Each step starts from the order the
// previous one left, so the calls cannot be rearranged.
TEST_F(ListTest, MovingNodesForwardAndBack) {
    stack_builder::Stack s = OneCard();
    for (uint16_t id = 1; id <= 4; ++id) s.cards[0].Add(PlainButton(id, {0, 0, 4, 4}));
    Show(s);
    MoveDataBaseNode(FindDataBaseObject(48, 1), 'C', 0);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{2, 1, 3, 4}));
    MoveDataBaseNode(FindDataBaseObject(48, 3), 'F', 0);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{2, 3, 1, 4}));
    MoveDataBaseNode(FindDataBaseObject(48, 3), 'F', 0);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{3, 2, 1, 4}));
    // Node 4 is already front-most, so a further step forward changes nothing.
    MoveDataBaseNode(FindDataBaseObject(48, 4), 'C', 0);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{3, 2, 1, 4}));
    MoveDataBaseNode(FindDataBaseObject(48, 3), 'C', 1);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{2, 1, 4, 3}));
    MoveDataBaseNode(FindDataBaseObject(48, 4), 'F', 1);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{4, 2, 1, 3}));
}

TEST_F(ListTest, RemovingAndClearing) {
    stack_builder::Stack s = OneCard();
    for (uint16_t id = 1; id <= 3; ++id) s.cards[0].Add(PlainButton(id, {0, 0, 4, 4}));
    Show(s);
    // 48 is the kind value for buttons; the same node tested against 96 is refused, so a live
    // handle alone is not enough.
    DataBaseHandle middle = FindDataBaseObject(48, 2);
    EXPECT_EQ(IsDataBaseNode(middle, 48), 1);
    EXPECT_EQ(IsDataBaseNode(middle, 96), 0);
    RemoveDataBaseObject(middle);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{1, 3}));
    EXPECT_EQ(FindDataBaseObject(48, 2), 0u);
    ClearDataBase();
    EXPECT_EQ(GetDataBaseList(), 0u);
    win::RECT box;
    // With the list cleared, the clip region is one plain rectangle that ends at the card's size,
    // 128 by 64.
    EXPECT_EQ(win::GetRgnBox(GetClipRegion(), &box), win::SIMPLEREGION);
    EXPECT_EQ(box.right, kW);
    EXPECT_EQ(box.bottom, kH);
}

// Object rectangles are cut out without their right and bottom edges: button 1 removes x 10 to 29
// and y 10 to 19, so (29, 19) is out of the region and (30, 19) is in it.
TEST_F(ListTest, ClipRegionLeavesOutEveryObject) {
    stack_builder::Stack s = OneCard();
    s.cards[0].Add(PlainButton(1, {10, 10, 30, 20})).Add(stack_builder::Field(2, {50, 5, 70, 25}));
    Show(s);
    win::HRGN clip = GetClipRegion();
    ASSERT_NE(clip, 0u);
    EXPECT_TRUE(win::PtInRegion(clip, 5, 5));
    EXPECT_FALSE(win::PtInRegion(clip, 10, 10));
    EXPECT_FALSE(win::PtInRegion(clip, 29, 19));
    EXPECT_TRUE(win::PtInRegion(clip, 30, 19));
    EXPECT_FALSE(win::PtInRegion(clip, 60, 20));
    // The region covers the display, beyond the card.
    EXPECT_TRUE(win::PtInRegion(clip, kW + 100, kH + 100));
    RemoveDataBaseObject(FindDataBaseObject(48, 1));
    // Once the node is gone and the region rebuilt, the button's corner counts as bare card again.
    // The handle is fetched anew, not reused from clip.
    CreateClipRegion();
    EXPECT_TRUE(win::PtInRegion(GetClipRegion(), 10, 10));
}

// Flag 0x20 hides an object. Hidden objects are left out when the list is filled, so every change
// of a setting is followed by ClearDataBase and AddCardObjects to start from an empty list.
TEST_F(ListTest, HiddenObjectsFollowTheShowHiddenFlags) {
    stack_builder::Stack s = OneCard();
    stack_builder::Object silent = PlainButton(1, {0, 0, 4, 4}, 2, 0x20);
    stack_builder::Object sounding = PlainButton(2, {0, 0, 4, 4}, 2, 0x20);
    sounding.U16(button_record::kActionFlags, 0x4);
    stack_builder::Object field = stack_builder::Field(3, {0, 0, 4, 4});
    field.flags = 0x20;
    s.cards[0].Add(silent).Add(sounding).Add(field).Add(PlainButton(4, {0, 0, 4, 4}));
    Show(s);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{4}));
    ShowHiddenButtons = 1;
    ClearDataBase();
    AddCardObjects(gCurCard);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{1, 2, 4}));
    // Mode 5 narrows the hidden buttons to those with action flag 0x4: button 1 drops out, 2
    // stays, and the visible button 4 is not affected.
    ObjectShowMode = 5;
    ClearDataBase();
    AddCardObjects(gCurCard);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{2, 4}));
    ShowHiddenFields = 1;
    ClearDataBase();
    AddCardObjects(gCurCard);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{2, 3, 4}));
    // These settings are globals that outlive the fixture, so they are put back for the tests that
    // run later in the same process.
    ShowHiddenButtons = ShowHiddenFields = 0;
    ObjectShowMode = 1;
}

// The locked field is added last on purpose: if the lock flag 0x02 were ignored, the highlight
// would land on 3 instead of 2. AddCardObjects is called directly, so FieldToHighlight is read
// just as filling the list leaves it.
TEST_F(ListTest, LastUnlockedFieldGetsTheHighlight) {
    stack_builder::Stack s = OneCard();
    stack_builder::Object locked = stack_builder::Field(3, {0, 0, 4, 4});
    locked.U16(field_record::kFieldFlags, 0x02);
    s.cards[0].Add(stack_builder::Field(1, {0, 0, 4, 4})).Add(stack_builder::Field(2, {0, 0, 4, 4})).Add(locked);
    StartDisplay(32, kW, kH);
    LoadStack(s);
    gCurCard = GetCardByIndex(1);
    FieldToHighlight = 0;
    AddCardObjects(gCurCard);
    EXPECT_EQ(IdOf(FieldToHighlight), 2);
}

// Card 2 names card 1 as its background. Only card 1's button with flag 0x10 is carried over, so 7
// appears and 6 does not, and it goes in before the card's own button 8, which therefore lies in
// front.
TEST_F(ListTest, BackgroundObjectsComeFirst) {
    stack_builder::Stack s = OneCard();
    stack_builder::Object shared = PlainButton(7, {0, 0, 4, 4}, 2, 0x10);
    s.cards[0].Add(PlainButton(6, {0, 0, 4, 4})).Add(shared);
    stack_builder::Card& member = s.AddCard(2);
    member.bkgndKind = 3;
    member.bkgndCardID = 1;
    member.Add(PlainButton(8, {0, 0, 4, 4}));
    StartDisplay(32, kW, kH);
    LoadStack(s);
    gCurCard = GetCardByIndex(2);
    ShowCard(gCurCard, 3, 8, 1);
    EXPECT_EQ(DisplayListIds(), (std::vector<uint16_t>{7, 8}));
}

struct CursorCase {
    uint16_t id;
    bool known;
};

class CursorTest : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorTest, OnlyTheTwentyThreeObjectCursorsLoad) {
    win::HCURSOR c = LoadObjectCursor(GetParam().id);
    EXPECT_EQ(c != 0, GetParam().known) << GetParam().id;
    // A second load must return the same handle as the first, and for an unknown id 0 again.
    EXPECT_EQ(LoadObjectCursor(GetParam().id), c);
}

// The accepted ids lie on steps of 16 from 28016 to 28368, a range with (28368 - 28016) / 16 + 1 =
// 23 places. 28000 and 28384 are one step beyond either end, and 28017 falls between two steps.
INSTANTIATE_TEST_SUITE_P(Ids, CursorTest,
                         ::testing::Values(CursorCase{0, false}, CursorCase{28000, false}, CursorCase{28016, true},
                                           CursorCase{28017, false}, CursorCase{28192, true}, CursorCase{28368, true},
                                           CursorCase{28384, false}, CursorCase{65535, false}, CursorCase{1, false}));

// Destroying the cache must not leave stale entries behind: a known id loads again and an unknown
// one still gives 0. The last call leaves the cache empty for whatever runs next.
TEST(CursorCache, AfterDestroyingTheCacheCursorsLoadAgain) {
    ASSERT_NE(LoadObjectCursor(28016), 0u);
    DestroyCursorCache();
    EXPECT_NE(LoadObjectCursor(28016), 0u);
    EXPECT_EQ(LoadObjectCursor(28017), 0u);
    DestroyCursorCache();
}

// Button 1 has its own cursor, 28016. Button 2 sets none and falls back to the card's 28032, as
// does the bare point (100, 50). The stack's 28048 must not show while the card has a cursor.
TEST_F(ListTest, ObjectCursorComesFromTheObjectThenTheCardThenTheStack) {
    stack_builder::Stack s = OneCard();
    s.cursor = 28048;
    s.cards[0].cursor = 28032;
    s.cards[0]
        .Add(PlainButton(1, {10, 10, 30, 20}).U16(button_record::kCursorID, 28016))
        .Add(PlainButton(2, {40, 10, 60, 20}));
    Show(s);
    EXPECT_EQ(GetObjectCursor(15, 15), LoadObjectCursor(28016));
    EXPECT_EQ(GetObjectCursor(45, 15), LoadObjectCursor(28032));
    EXPECT_EQ(GetObjectCursor(100, 50), LoadObjectCursor(28032));
}

}  // namespace
