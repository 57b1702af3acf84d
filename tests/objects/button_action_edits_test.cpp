// Replacing and removing one action of a button, and dropping the action
// edits not yet stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/card_list.h"
#include "document/card_record.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "objects/action_record.h"
#include "objects/button_actions.h"
#include "objects/button_record.h"
#include "platform/byte_order.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"
#include "support/document_fixture.h"

namespace sb = stack_builder;
namespace br = button_record;
namespace ar = action_record;

namespace {

// Edits the action list of a button inside a loaded card, then reads the raw record back to see
// that lengths, flag bits, list order and neighbouring records still agree. SetUp loads a small
// stack and keeps the handle of card 1. The helpers look a record up afresh and read its fields
// through that handle, so a test can compare values from before and after an edit. The last test
// needs no card: it drops pending edits according to the check boxes of a dialog.
class ButtonActionEditsTest : public DocumentTest {
protected:
    // Card 1: button 5 with a sound resource and a StackLogo program, then
    // button 6 with a module; card 2: button 9.
    void SetUp() override {
        DocumentTest::SetUp();
        sb::Stack s;
        sb::Object five = sb::Button(5, {10, 20, 110, 60}, "Five");
        // A button states its actions twice, as bits in this field and as entries in the list, so
        // the bits here have to match the actions added below.
        five.U16(br::kActionFlags, br::kActSoundResource | br::kActLogo);
        five.Add(sb::Action(ar::kSoundResource).U16(action_record::kSoundID, 3))
            .Add(sb::Action(ar::kLogo).Data({'f', 'd', ' ', '9'}));
        sb::Object six = sb::Button(6, {10, 70, 110, 100}, "Six");
        six.U16(br::kActionFlags, br::kActModule).Add(sb::Action(ar::kModule).Data(std::vector<uint8_t>(10, 7)));
        s.AddCard(1).Add(five).Add(six);
        s.AddCard(2).Add(sb::Button(9));
        ASSERT_EQ(Load(s), 0) << ::testing::PrintToString(Alerts());
        card_ = GetCardByIndex(1);
        ASSERT_NE(card_, 0u);
        ClearAlerts();
    }

    // Looks the button up on each call, since an edit can move the records behind it and make a
    // kept offset stale. The helpers apply the offset to card_, so the id must belong to card 1;
    // button 9 would give an offset into another card.
    uint32_t RecordOf(uint16_t id) {
        Handle card = 0;
        uint32_t offset = 0;
        EXPECT_EQ(FindObject(object_record::kButton, id, &card, &offset), 1) << id;
        return offset;
    }
    uint32_t RecordLength(uint16_t id) { return Native32(card_, RecordOf(id) + object_record::kLength); }
    uint16_t Flags(uint16_t id) { return Native16(card_, RecordOf(id) + br::kActionFlags); }
    // The card's length field less the handle's size: an edit keeps it.
    int64_t CardSlack() { return int64_t(Native32(card_, card_record::kLength)) - int64_t(GetHandlSize(card_)); }
    // The kinds of a button's action list, in order, walked by lengths.
    std::vector<uint16_t> Kinds(uint16_t id) {
        std::vector<uint16_t> kinds;
        const uint32_t record = RecordOf(id), end = record + RecordLength(id);
        // An action's length counts its own head, so adding it to p lands on the next action. The
        // walk stops when less than a head is left in the record.
        for (uint32_t p = record + br::kFirstAction; p + ar::kHeadSize <= end;) {
            uint32_t length = Native32(card_, p + ar::kLength);
            // A length shorter than a head, zero above all, would keep the walk from moving on
            // properly or from ending.
            if (length < ar::kHeadSize) break;
            kinds.push_back(Native16(card_, p));
            p += length;
        }
        return kinds;
    }

    Handle card_ = 0;
};

TEST_F(ButtonActionEditsTest, ARemovedActionLeavesTheRestOfTheCardWhole) {
    const int64_t slack = CardSlack();
    const uint32_t length = RecordLength(5);
    // The result is the number of bytes taken out. The sound action carries no data, so that is
    // just one head.
    EXPECT_EQ(RemoveButtonAction(5, ar::kSoundResource, br::kActSoundResource), ar::kHeadSize);
    EXPECT_EQ(RecordLength(5), length - ar::kHeadSize);
    EXPECT_EQ(Flags(5), br::kActLogo);
    EXPECT_EQ(Kinds(5), std::vector<uint16_t>{ar::kLogo});
    EXPECT_EQ(CardSlack(), slack);
    // The button behind it is found with its action.
    Handle card = 0;
    uint32_t offset = 0;
    ASSERT_EQ(FindButtonActionOffset(6, ar::kModule, &card, &offset), 1);
    EXPECT_EQ(card, card_);
    // Button 6 now lies nearer the start of the card, so the expected offset is worked out from a
    // new lookup.
    EXPECT_EQ(offset, RecordOf(6) + br::kFirstAction);
    // Nothing of that kind, or no such button: nothing changes.
    EXPECT_EQ(RemoveButtonAction(5, ar::kSoundResource, br::kActSoundResource), 0u);
    EXPECT_EQ(RemoveButtonAction(77, ar::kLogo, br::kActLogo), 0u);
    EXPECT_EQ(RecordLength(5), length - ar::kHeadSize);
    EXPECT_EQ(FindButtonActionOffset(5, ar::kSoundResource, &card, &offset), 0);
}

TEST_F(ButtonActionEditsTest, AReplacedActionComesFirstWithItsDataByMode) {
    // Six bytes, 0x40 to 0x45, as the source for the handle case. The even size means that case
    // needs no pad byte.
    Handle held = NewHandle(6);
    {
        HandleLock l(held);
        for (int i = 0; i < 6; ++i) l.get()[i] = uint8_t(0x40 + i);
    }
    const uint8_t bytes[5] = {9, 8, 7, 6, 5};
    // dataMode decides how the fourth member of the spec is read: as a pointer with the size after
    // it, as a handle that brings its own size, or as the value itself. Five bytes from a pointer
    // are stored as six with the pad flag set.
    struct Case {
        const char* what;
        ActionSpec spec;
        std::vector<uint8_t> data;  // with the pad byte
        bool padded;
        std::vector<uint16_t> kinds;
    } cases[] = {
        {"odd bytes replace the program",
         {ar::kLogo, br::kActLogo, kActionDataBytes, uintptr_t(bytes), 5},
         {9, 8, 7, 6, 5, 0},
         true,
         {ar::kLogo, ar::kSoundResource}},
        {"a handle's contents",
         {ar::kModule, br::kActModule, kActionDataHandle, uintptr_t(held), 0},
         {0x40, 0x41, 0x42, 0x43, 0x44, 0x45},
         false,
         {ar::kModule, ar::kSoundResource, ar::kLogo}},
        {"a value in the head",
         {ar::kSoundResource, br::kActSoundResource, kActionDataValue, 0x1234, 0},
         {},
         false,
         {ar::kSoundResource, ar::kLogo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh list of sound, then program. Replacing the program thus
        // gives program, sound; adding a module, a kind not there yet, gives module, sound,
        // program.
        ASSERT_EQ(Load([] {
                      sb::Stack s;
                      sb::Object five = sb::Button(5, {10, 20, 110, 60}, "Five");
                      five.U16(br::kActionFlags, br::kActSoundResource | br::kActLogo);
                      five.Add(sb::Action(ar::kSoundResource).U16(action_record::kSoundID, 3))
                          .Add(sb::Action(ar::kLogo).Data({'f', 'd'}));
                      s.AddCard(1).Add(five).Add(sb::Button(6));
                      return s;
                  }()),
                  0);
        // Loading again replaces the document, so the card's handle must be fetched anew before
        // the helpers use it.
        card_ = GetCardByIndex(1);
        const int64_t slack = CardSlack();
        const uint16_t flags = Flags(5);
        const uint32_t at = ReplaceButtonAction(5, &c.spec);
        ASSERT_EQ(at, RecordOf(5) + br::kFirstAction);
        EXPECT_EQ(Kinds(5), c.kinds);
        const uint32_t length = Native32(card_, at + ar::kLength);
        EXPECT_EQ(length, ar::kHeadSize + c.data.size());
        EXPECT_EQ((Native16(card_, at + ar::kFlags) & ar::kFlagPad) != 0, c.padded);
        {
            HandleLock l(card_);
            EXPECT_EQ(std::vector<uint8_t>(l.get() + at + ar::kData, l.get() + at + length), c.data);
            // The data comes back in a new handle that the caller must dispose of. Its size leaves
            // out the pad: six stored bytes give five.
            Handle data = GetActionData(l.get() + at);
            EXPECT_EQ(GetHandlSize(data), c.data.size() - (c.padded ? 1 : 0));
            DisposeHandle(data);
        }
        // The value sits inside the head, 16 bytes from the action's start, which is why this case
        // adds no data length.
        if (c.spec.dataMode == kActionDataValue) { EXPECT_EQ(Native16(card_, at + 16), 0x1234); }
        // Replacing a kind already present leaves the flags as they were; the module case gains
        // one bit.
        EXPECT_EQ(Flags(5), flags | c.spec.flagBit);
        EXPECT_EQ(CardSlack(), slack);
        Handle card = 0;
        uint32_t offset = 0;
        EXPECT_EQ(FindObject(object_record::kButton, 6, &card, &offset), 1);
        EXPECT_TRUE(Alerts().empty());
    }
    // The edit doesn't take over the source handle, so it is still the test's to free.
    DisposeHandle(held);
}

// Three ways to fail: a null pointer with a size of 8, a number that is no live handle, and a
// button that doesn't exist. All return 0 with the same alert, and button 6 keeps its length and
// its one action.
TEST_F(ButtonActionEditsTest, AReplacementWithNothingToPutInIsRefusedWithTheAlert) {
    const uint32_t length = RecordLength(6);
    ActionSpec missingBytes{ar::kLogo, br::kActLogo, kActionDataBytes, 0, 8};
    EXPECT_EQ(ReplaceButtonAction(6, &missingBytes), 0u);
    ActionSpec deadHandle{ar::kLogo, br::kActLogo, kActionDataHandle, 0xFFFF, 0};
    EXPECT_EQ(ReplaceButtonAction(6, &deadHandle), 0u);
    ActionSpec noButton{ar::kSoundResource, br::kActSoundResource, kActionDataValue, 1, 0};
    EXPECT_EQ(ReplaceButtonAction(77, &noButton), 0u);
    EXPECT_EQ(Alerts(), (std::vector<int>{kStrNotEnoughMemory, kStrNotEnoughMemory, kStrNotEnoughMemory}));
    EXPECT_EQ(RecordLength(6), length);
    EXPECT_EQ(Kinds(6), std::vector<uint16_t>{ar::kModule});
}

TEST_F(ButtonActionEditsTest, PendingEditsGoWhereTheirBoxIsClearOrAllGo) {
    win::HWND dialog = win::CreateWindowEx(0, "STATIC", "", 0, 0, 0, 200, 200, 0, 0, 0, nullptr);
    ASSERT_NE(dialog, 0u);
    for (int i = 0; i < kPendingActionPieces; ++i) {
        // The menu argument of a child window is its control id, by which CheckDlgButton finds the
        // box. Odd boxes are checked, even ones clear.
        win::HWND box = win::CreateWindowEx(0, "BUTTON", "", win::WS_CHILD | win::BS_AUTOCHECKBOX, 0, i * 20, 100, 18,
                                            dialog, win::HMENU(uintptr_t(kPendingActionBox + i)), 0, nullptr);
        ASSERT_NE(box, 0u);
        win::CheckDlgButton(dialog, kPendingActionBox + i, i % 2 ? win::BST_CHECKED : win::BST_UNCHECKED);
    }
    PendingActionEdits pending;
    // Piece 4 stays empty although its box is clear, to show that a missing handle is passed over.
    for (int i = 0; i < kPendingActionPieces; ++i) pending.pieces[i] = i == 4 ? 0 : NewHandle(52);
    // Counted after the pieces are allocated, so the later differences show just what was freed.
    const uint32_t before = HandleCount();
    DiscardActionEdits(dialog, &pending, 0);
    for (int i = 0; i < kPendingActionPieces; ++i) EXPECT_EQ(pending.pieces[i] != 0, i % 2 == 1) << i;
    EXPECT_EQ(HandleCount(), before - 3);  // pieces 0, 2 and 6; 4 had none
    // A nonzero last argument ignores the boxes, so the three pieces kept before, 1, 3 and 5, go
    // too: six handles freed in all.
    DiscardActionEdits(dialog, &pending, 1);
    for (Handle h : pending.pieces) EXPECT_EQ(h, 0u);
    EXPECT_EQ(HandleCount(), before - 6);
    // A dialog with no pending edits may pass null.
    DiscardActionEdits(dialog, nullptr, 1);
    win::DestroyWindow(dialog);
}

}  // namespace
