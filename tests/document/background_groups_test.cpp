// Taking cards out of background groups and moving objects between cards.
#include <gtest/gtest.h>

#include <vector>

#include "document/background_groups.h"
#include "document/card_list.h"
#include "document/card_purge.h"
#include "document/card_record.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "document/stack_file.h"
#include "host/stack_changes.h"
#include "platform/byte_order.h"
#include "platform/win/system/memory.h"
#include "string_ids.h"
#include "support/document_fixture.h"

namespace sb = stack_builder;

namespace {

// Loads a small stack in which cards 2 and 3 share the background of card 1, then checks what
// ungrouping, purging, moving and copying do to the card records. Group describes the stack and
// Load turns it into card handles; the flag helpers change those loaded records, so they come
// after Load and before the call under test. Objects, PictureBlock and LengthGap read the records
// back for comparison before and after. Tests that depend on the shown card set the global
// gCurCard first.
class BackgroundGroupsTest : public DocumentTest {
protected:
    // Card 1 owns a picture that cards 2 and 3 show; the owner has a
    // background button 40, a plain one 41 and a deleted background one 42.
    sb::Stack Group() {
        sb::Stack s;
        s.nextCardID = 10;
        // Higher than the ids used below, 40 to 42, 52 and 53, so an id of 100 or more marks an
        // object that was given a new one.
        s.nextObjectID = 100;
        sb::Card& owner = s.AddCard(1);
        owner.bkgndKind = 1;
        owner.picture.colourTable = sb::MacColourTable(256, true);
        owner.picture.data = sb::StoredLZRW1(sb::Bytes(512 * 342 / 4, 7));
        owner.picture.format = 1;
        sb::Object bg = sb::Button(40);
        bg.flags = 0x10;
        owner.Add(bg).Add(sb::Button(41));
        sb::Object gone = sb::Button(42);
        gone.flags = 0x10;  // marked deleted once loaded (the load purges)
        owner.Add(gone);
        for (uint16_t id : {2, 3}) {
            sb::Card& m = s.AddCard(id);
            m.bkgndKind = 3;
            m.bkgndCardID = 1;
            // Gives 52 to card 2 and 53 to card 3, so an id tells which card an object came from.
            m.Add(sb::Button(uint16_t(50 + id)));
        }
        return s;
    }
    static std::vector<uint16_t> Objects(Handle card) {
        std::vector<uint16_t> ids;
        std::vector<uint8_t> bytes(GetHandlSize(card));
        {
            // The lock is held just for the copy; the walk below works on the copied bytes.
            HandleLock l(card);
            std::copy(l.get(), l.get() + bytes.size(), bytes.begin());
        }
        // The offset of the following object is fetched before the id is read, and 0 ends the
        // walk. Objects marked deleted are listed too.
        for (uint32_t p = GetFirstObjOffset(card);
             uint32_t next = NextObjectOffset(bytes.data(), uint32_t(bytes.size()), p); p = next)
            ids.push_back(Native16(card, p + object_record::kID));
        return ids;
    }
    static void SetFlag(Handle card, uint32_t at, uint16_t flag) {
        HandleLock l(card);
        // Adds the flag to those already set, so a background object that is marked deleted stays
        // a background one.
        PutNative16(l.get() + at, uint16_t(GetNative16(l.get() + at) | flag));
    }
    static void MarkDeleted(Handle card, uint16_t id) {
        uint32_t offset = 0;
        // An ASSERT leaves only this helper, so a missing object is reported but the calling test
        // goes on.
        ASSERT_EQ(FindObjectOnCard(48, id, card, &offset), 1);
        SetFlag(card, offset + object_record::kFlags, object_record::kFlagDeleted);
    }
    // The picture part runs from its fixed offset to the first object, so its size is the distance
    // between the two.
    static uint32_t PictureBlock(Handle card) { return GetFirstObjOffset(card) - card_record::kPicture; }
    // How far the stored length stands from the handle's: kept by every change.
    static int64_t LengthGap(Handle card) { return int64_t(Native32(card, card_record::kLength)) - GetHandlSize(card); }
};

TEST_F(BackgroundGroupsTest, RemovingTheOwnerHandsThePictureAndBackgroundObjectsToTheNextCard) {
    ASSERT_EQ(Load(Group()), 0);
    Handle owner = GetCardByID(1), second = GetCardByID(2), third = GetCardByID(3);
    MarkDeleted(owner, 42);
    uint32_t block = PictureBlock(owner);
    // Makes sure there is a picture to hand over; otherwise equal sizes afterwards would prove
    // little.
    ASSERT_GT(block, 24u);
    int64_t gap = LengthGap(second);
    UngroupCard(owner);
    // The next card in the group turns from member, kind 3, into owner, kind 1, and refers to no
    // other card; the remaining member must then point to card 2.
    EXPECT_EQ(GetBkgndKind(second), 1);
    EXPECT_EQ(Native16(second, card_record::kBkgndCardID), 0);
    EXPECT_EQ(PictureBlock(second), block);
    EXPECT_EQ(GetBkgndKind(third), 3);
    EXPECT_EQ(Native16(third, card_record::kBkgndCardID), 2);
    // The live background button, with a new id, in front of the card's own.
    std::vector<uint16_t> ids = Objects(second);
    // Two, not four: 41 belongs to the old owner alone and 42 is marked deleted, so only 40 comes
    // along.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_GE(ids[0], 100);
    EXPECT_EQ(ids[1], 52);
    EXPECT_EQ(LengthGap(second), gap);
    // The owner itself is left as it was.
    EXPECT_EQ(Objects(owner), (std::vector<uint16_t>{40, 41, 42}));
}

TEST_F(BackgroundGroupsTest, APictureNoOtherCardUsesIsUngroupedWithoutChange) {
    sb::Stack s = Group();
    // Keeps card 1 only, an owner without members.
    s.cards.resize(1);
    ASSERT_EQ(Load(s), 0);
    Handle owner = GetCardByID(1);
    std::vector<uint8_t> before(GetHandlSize(owner));
    {
        // The block ends the lock, so UngroupCard gets the handle unlocked.
        HandleLock l(owner);
        std::copy(l.get(), l.get() + before.size(), before.begin());
    }
    UngroupCard(owner);
    HandleLock l(owner);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), l.get()));
}

TEST_F(BackgroundGroupsTest, AMemberCardKeepsTheGroupsObjectsAndTakesTheScreenAsItsPicture) {
    ASSERT_EQ(Load(Group()), 0);
    Handle member = GetCardByID(3);
    MarkDeleted(GetCardByID(1), 42);
    // The member's new picture is taken from the screen, so it has to be the card shown.
    gCurCard = member;
    // Starts from a cleared mark, so the check after the call speaks for UngroupCard alone.
    ClearCardChanged();
    UngroupCard(member);
    // Marked changed, the screen is stored at once as its own picture.
    EXPECT_EQ(GetBkgndKind(member), 1);
    EXPECT_EQ(Native16(member, card_record::kBkgndCardID), 0);
    EXPECT_FALSE(IsCardChanged());
    std::vector<uint16_t> ids = Objects(member);
    // The shared button 40 arrives with a new id ahead of 53; the deleted 42 is left behind.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_GE(ids[0], 100);
    EXPECT_EQ(ids[1], 53);
    EXPECT_EQ(Objects(GetCardByID(2)), std::vector<uint16_t>{52});
}

TEST_F(BackgroundGroupsTest, PurgingARemovedOwnerRegroupsAndNeverFreesTheShownCard) {
    sb::Stack s = Group();
    ASSERT_EQ(Load(s), 0);
    Handle owner = GetCardByID(1), shown = GetCardByID(3);
    // Marks the shown card as well, to prove that it outlives the purge in spite of its flag.
    for (Handle c : {owner, shown}) SetFlag(c, card_record::kFlags, card_record::kFlagDeleted);
    gCurCard = shown;
    EXPECT_EQ(PurgeDeletedCards(), 2);
    EXPECT_EQ(GetCardByID(1), 0u);
    EXPECT_EQ(GetCardByID(3), shown);
    EXPECT_EQ(GetBkgndKind(GetCardByID(2)), 1);
    // The kept card must follow the background to card 2, or it would go on naming the purged card
    // 1.
    EXPECT_EQ(Native16(shown, card_record::kBkgndCardID), 2);
}

TEST_F(BackgroundGroupsTest, MovesPutObjectsOnTheirCardOrBackground) {
    ASSERT_EQ(Load(Group()), 0);
    Handle owner = GetCardByID(1), second = GetCardByID(2), third = GetCardByID(3);
    int64_t gaps[3] = {LengthGap(owner), LengthGap(second), LengthGap(third)};
    // A plain object moves to another card, at the end of its list.
    MoveObjectToCard(48, 41, second);
    EXPECT_EQ(Objects(second), (std::vector<uint16_t>{52, 41}));
    EXPECT_EQ(Objects(owner), (std::vector<uint16_t>{40, 42}));
    // A background object does not; on a member it goes to the owner.
    MoveObjectToCard(48, 40, third);
    EXPECT_EQ(Objects(third), std::vector<uint16_t>{53});
    uint32_t offset = 0;
    ASSERT_EQ(FindObjectOnCard(48, 52, second, &offset), 1);
    SetFlag(second, offset + object_record::kFlags, object_record::kFlagBackground);
    // No target card is passed: the object lies on member card 2, so it goes to that card's
    // background owner, card 1, at the end of the list.
    MoveObjectToBackground(48, 52);
    EXPECT_EQ(Objects(second), std::vector<uint16_t>{41});
    EXPECT_EQ(Objects(owner), (std::vector<uint16_t>{40, 42, 52}));
    // Copying keeps the source; at the front goes first.
    EXPECT_EQ(CopyObjectToCard(48, 53, second, 1, 1), 0);
    EXPECT_EQ(Objects(second), (std::vector<uint16_t>{53, 41}));
    EXPECT_EQ(Objects(third), std::vector<uint16_t>{53});
    // Each card has gained or lost objects by now, so equal gaps mean that the stored length
    // followed every change in the handle's size.
    EXPECT_EQ(LengthGap(owner), gaps[0]);
    EXPECT_EQ(LengthGap(second), gaps[1]);
    EXPECT_EQ(LengthGap(third), gaps[2]);
}

TEST_F(BackgroundGroupsTest, AnObjectNoCardCanTakeStaysWhereItWas) {
    ASSERT_EQ(Load(Group()), 0);
    Handle owner = GetCardByID(1), second = GetCardByID(2);
    ClearAlerts();
    // Set after loading and only 8 bytes above what is in use, so that growing the card for the
    // copy is what fails.
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse() + 8);
    int rc = CopyObjectToCard(48, 40, second, 0, 0);
    // Lifts the limit before the checks, so that they and later tests can allocate again.
    win::testing::SetGlobalMemoryLimit(0);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrNotEnoughMemory});
    EXPECT_EQ(Objects(owner), (std::vector<uint16_t>{40, 41, 42}));
    // The target must not keep a half-inserted object: its list is the same as before the failed
    // copy.
    EXPECT_EQ(Objects(second), std::vector<uint16_t>{52});
}

}  // namespace
