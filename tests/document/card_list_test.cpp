// The card list, the card and object lookups and the object scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/card_list.h"
#include "document/object_lookup.h"
#include "document/resource_store.h"
#include "document/stack_file.h"
#include "document/stack_resources.h"
#include "host/file_slots.h"
#include "platform/byte_order.h"
#include "string_ids.h"
#include "support/document_fixture.h"

namespace sb = stack_builder;

namespace {

// Group builds the stack of shared backgrounds that several tests load, and Scan turns an object
// scan into a list of ids, so that order and filtering can be checked with one comparison.
class CardListTest : public DocumentTest {
protected:
    // Five cards: 1 owns a picture; 2 and 3 share it; 4 plain; 5 shares
    // card 7's picture through card 6 (a chain), 6 names 7, 7 owns.
    sb::Stack Group() {
        sb::Stack s;
        // Ids equal positions here, so s.cards[n - 1] is card n in the lines below.
        for (uint16_t id = 1; id <= 7; ++id) {
            sb::Card& c = s.AddCard(id);
            c.name = "Card" + std::to_string(id);
        }
        s.cards[0].bkgndKind = 1;
        s.cards[0].picture.data = sb::StoredLZRW1({1, 2});
        s.cards[1].bkgndKind = 3;
        s.cards[1].bkgndCardID = 1;
        s.cards[2].bkgndKind = 3;
        s.cards[2].bkgndCardID = 1;
        s.cards[4].bkgndKind = 3;
        s.cards[4].bkgndCardID = 6;
        s.cards[5].bkgndKind = 3;
        s.cards[5].bkgndCardID = 7;
        s.cards[6].bkgndKind = 1;
        s.cards[6].picture.data = sb::StoredLZRW1({3, 4});
        return s;
    }
    // Runs one scan from begin to end on the given card. With crossCards 0 the scan stays on the
    // card it starts with, which is the background's owner when backgroundFirst is 1 and the card
    // itself when it is 0.
    static std::vector<uint16_t> Scan(Handle card, int backgroundFirst, int crossCards = 1) {
        ObjectScan scan;
        BeginObjectScan(&scan, card, backgroundFirst);
        std::vector<uint16_t> ids;
        // The record pointer starts null and is handed back on each call; the id is the 16-bit
        // word 2 bytes into the record.
        uint8_t* r = nullptr;
        while (NextObject(&scan, &r, crossCards)) ids.push_back(GetNative16(r + 2));
        EndObjectScan(&scan, card);
        return ids;
    }
};

// Flag 0x10 puts an object on the background: cards that share the owner's background see the
// owner's objects only if they carry it.
sb::Object Bg(sb::Object o) {
    o.flags |= 0x10;
    return o;
}

// Loading drops records marked deleted, so marks are set in memory.
void MarkDeleted(uint16_t kind, uint16_t id) {
    // Sets bit 0 of the word 22 bytes into the record and keeps the other bits. The card must be
    // loaded already, as the record is looked up by kind (48 button, 96 field) and id. A failed
    // lookup leaves only this helper, not the calling test.
    Handle card = 0;
    uint32_t offset = 0;
    ASSERT_EQ(FindObject(kind, id, &card, &offset), 1);
    uint8_t* p = DerefHandle(card) + offset + 22;
    PutNative16(p, uint16_t(GetNative16(p) | 0x01));
}

TEST_F(CardListTest, CardsByIndexIdAndName) {
    ASSERT_EQ(Load(Group()), 0);
    EXPECT_EQ(CountCards(), 7);
    EXPECT_EQ(gCardCount, 7);
    // Positions run from 1 to the card count, so 0, -1 and 8 all fall outside a stack of seven.
    for (int bad : {0, -1, 8}) EXPECT_EQ(GetCardByIndex(bad), 0u) << bad;
    Handle c3 = GetCardByIndex(3);
    EXPECT_EQ(GetCardID(c3), 3);
    EXPECT_EQ(GetCardByID(3), c3);
    EXPECT_EQ(GetCardByID(99), 0u);
    EXPECT_EQ(GetCardIndex(c3), 3);
    // A handle that is not in the list gives the count plus one, here 7 + 1 = 8, and not 0.
    EXPECT_EQ(GetCardIndex(12345), 8);
    // Names match without regard to case but only as a whole: the bare "Card" that begins every
    // name finds nothing.
    EXPECT_EQ(GetCardByName(PStr("cARD3").data()), c3);
    EXPECT_EQ(GetCardByName(PStr("Card").data()), 0u);
    EXPECT_EQ(GetCardID(0), 0);
    EXPECT_EQ(GetBkgndKind(0), 0);
}

// The indexed lookup finds what the scan finds: the first of repeated ids,
// a card numbered 0, missing ids, nested scopes.
TEST_F(CardListTest, IndexedLookupsMatchTheScan) {
    sb::Stack s;
    // Id 5 appears twice, 0 and 65535 are the ends of the 16-bit range, and 1 and 10, asked for
    // below, are missing.
    for (uint16_t id : {5, 0, 9, 5, 65535, 2}) s.AddCard(id);
    ASSERT_EQ(Load(s), 0);
    const std::vector<uint16_t> ids = {0, 1, 2, 5, 9, 10, 65535};
    std::vector<Handle> plain;
    // These answers are taken before any index scope exists and serve as the reference for the
    // later lookups.
    for (uint16_t id : ids) plain.push_back(GetCardByID(id));
    EXPECT_EQ(plain[3], GetCardByIndex(1));
    {
        CardIdIndexScope scope;
        for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(GetCardByID(ids[i]), plain[i]) << ids[i];
        // A second scope inside the first must leave lookups working. Both end at the brace, and
        // the loop after it checks that lookups still give the same answers.
        CardIdIndexScope nested;
        EXPECT_EQ(GetCardByID(65535), plain[6]);
    }
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(GetCardByID(ids[i]), plain[i]) << ids[i];
}

TEST_F(CardListTest, OneCardStackIndexOne) {
    sb::Stack s;
    s.AddCard(4);
    ASSERT_EQ(Load(s), 0);
    EXPECT_EQ(GetCardID(GetCardByIndex(1)), 4);
    EXPECT_EQ(GetCardByIndex(2), 0u);
}

TEST_F(CardListTest, BackgroundOwnersAndGroups) {
    ASSERT_EQ(Load(Group()), 0);
    // The owner is found by following bkgndCardID: card 5 names 6, 6 names 7, and 7 has its own
    // picture, so 5 gives 7. Card 4 shares nothing and is its own owner. Only 1 and 7 count as
    // shared; card 6 does not, although card 5 names it.
    struct Case {
        uint16_t card, owner;
        int shared, group;
    };
    for (const Case& c : std::vector<Case>{
             {1, 1, 1, 1}, {2, 1, 0, 1}, {3, 1, 0, 1}, {4, 4, 0, 0}, {5, 7, 0, 1}, {6, 7, 0, 1}, {7, 7, 1, 1}}) {
        SCOPED_TRACE(c.card);
        Handle h = GetCardByID(c.card);
        EXPECT_EQ(GetBkgndOwnerID(h), c.owner);
        EXPECT_EQ(IsBkgndShared(h), c.shared);
        EXPECT_EQ(IsGroupCard(h), c.group);
    }
}

TEST_F(CardListTest, OwnerRingsAndMissingOwnersEndTheWalk) {
    sb::Stack s;
    for (uint16_t id = 1; id <= 4; ++id) {
        sb::Card& c = s.AddCard(id);
        c.bkgndKind = 3;
    }
    s.cards[0].bkgndCardID = 2;  // 1 -> 2 -> 3 -> 1
    s.cards[1].bkgndCardID = 3;
    s.cards[2].bkgndCardID = 1;
    s.cards[3].bkgndCardID = 9;  // names a card that is not there
    ASSERT_EQ(Load(s), 0);
    // A ring has no owner and gives 0, while a missing owner gives the id that was named, 9. A
    // caller must therefore be ready for an owner id that no card has.
    EXPECT_EQ(GetBkgndOwnerID(GetCardByID(1)), 0);
    EXPECT_EQ(GetBkgndOwnerID(GetCardByID(4)), 9);
    EXPECT_EQ(IsGroupCard(GetCardByID(2)), 1);
    // The scan has to come to an end here as well, whichever side it starts from, instead of going
    // round the ring.
    EXPECT_EQ(Scan(GetCardByID(1), 0), std::vector<uint16_t>{});
    EXPECT_EQ(Scan(GetCardByID(1), 1), std::vector<uint16_t>{});
}

TEST_F(CardListTest, ScanOrderOnAGroupCard) {
    sb::Stack s = Group();
    // Of the owner's objects, 102 lacks the background flag and 103 is deleted below, so card 2
    // sees just 101 and 104 from there.
    s.cards[0].Add(Bg(sb::Button(101))).Add(sb::Button(102)).Add(Bg(sb::Field(103)));
    s.cards[0].Add(Bg(sb::Graphic(104)));
    s.cards[1].Add(sb::Field(201)).Add(sb::Button(202)).Add(Bg(sb::Button(203)));
    ASSERT_EQ(Load(s), 0);
    MarkDeleted(96, 103);
    MarkDeleted(48, 202);
    Handle member = GetCardByID(2);
    // 203 carries the background flag but lies on card 2 itself, so it comes with that card's own
    // objects. The flag filters only what is taken from the owner.
    EXPECT_EQ(Scan(member, 1), (std::vector<uint16_t>{101, 104, 201, 203}));
    EXPECT_EQ(Scan(member, 0), (std::vector<uint16_t>{201, 203, 101, 104}));
    EXPECT_EQ(Scan(member, 0, 0), (std::vector<uint16_t>{201, 203}));
    EXPECT_EQ(Scan(member, 1, 0), (std::vector<uint16_t>{101, 104}));
    // The owner itself is walked once with every live object.
    EXPECT_EQ(Scan(GetCardByID(1), 1), (std::vector<uint16_t>{101, 102, 104}));
    // When the card is its own owner there is no second card to visit, so the order makes no
    // difference and 102, without the flag, is included.
    EXPECT_EQ(Scan(GetCardByID(1), 0), (std::vector<uint16_t>{101, 102, 104}));
}

TEST_F(CardListTest, ObjectsByKindAndId) {
    sb::Stack s;
    s.AddCard(1).Add(sb::Button(5, {}, "Shared")).Add(sb::Field(6)).Add(sb::Button(8));
    s.AddCard(2).Add(sb::Button(5, {}, "Other")).Add(sb::Graphic(7));
    ASSERT_EQ(Load(s), 0);
    Handle c1 = GetCardByID(1), c2 = GetCardByID(2);
    Handle card = 0;
    uint32_t offset = 0;
    // Both cards have a button 5, so the answer depends on gCurCard.
    gCurCard = c2;
    ASSERT_EQ(FindObject(48, 5, &card, &offset), 1);
    EXPECT_EQ(card, c2);  // the current card first
    gCurCard = c1;
    ASSERT_EQ(FindObject(48, 5, &card, &offset), 1);
    EXPECT_EQ(card, c1);
    EXPECT_EQ(offset, GetFirstObjOffset(c1));
    // The current card is c1, which has no graphic 7, so the search goes on to the other card.
    ASSERT_EQ(FindObject(16, 7, &card, &offset), 1);
    EXPECT_EQ(card, c2);
    EXPECT_EQ(FindObject(16, 8, &card, &offset), 0);
    EXPECT_EQ(FindObject(240, 6, &card, &offset), 1);
    EXPECT_EQ(GetNative16(GetObjectPtr(96, 6)), 96);
    EXPECT_EQ(GetObjectPtr(96, 99), nullptr);
    // The index counts objects of the asked kind only: button 8 is the third object on the card
    // but its second button. 0 means that there is none.
    EXPECT_EQ(GetObjectIndex(c1, 48, 8), 2);
    EXPECT_EQ(GetObjectIndex(c1, 96, 6), 1);
    EXPECT_EQ(GetObjectIndex(c1, 48, 6), 0);
    // The object list stops 4 bytes before the end of the record, so an empty list has its first
    // offset there too.
    EXPECT_EQ(GetObjListEnd(c1), GetHandlSize(c1) - 4);
}

// A card whose kind says it has a picture but whose record is too short to
// hold the block's length: its list is empty, and nothing past it is read.
TEST_F(CardListTest, ShortCardOfAnOddKindHasNoObjects) {
    for (uint16_t kind : {1, 2, 7}) {
        for (uint32_t n : {98u, 106u, 109u}) {
            Handle card = NewCardHandle(n);
            ASSERT_NE(card, 0u);
            {
                HandleLock l(card);
                PutNative16(l.get() + 6, kind);
            }
            // NewCardHandle adds 2 bytes to the size asked for, and the list ends 4 before the
            // end: 98 gives a record of 100 bytes and an offset of 96.
            EXPECT_EQ(GetFirstObjOffset(card), n + 2 - 4) << kind << " " << n;
            DisposeCard(card);
        }
    }
    // Loaded from a file: kind 2 on a bare card.
    sb::Stack s;
    s.AddCard(1).bkgndKind = 2;
    ASSERT_EQ(Load(s), 0);
    EXPECT_EQ(GetFirstObjOffset(GetCardByIndex(1)), 96u);
}

TEST_F(CardListTest, RecordWithIdZeroMatchesAnyId) {
    sb::Stack s;
    s.AddCard(1).Add(sb::Field(0)).Add(sb::Field(9));
    ASSERT_EQ(Load(s), 0);
    uint32_t offset = 0;
    // Field 0 comes before field 9 and is taken as a match, so the offset is that of the first
    // record and not of the one with the exact id.
    EXPECT_EQ(FindObjectOnCard(96, 9, GetCardByIndex(1), &offset), 1);
    EXPECT_EQ(offset, GetFirstObjOffset(GetCardByIndex(1)));
}

TEST_F(CardListTest, ObjectsByNameAndPosition) {
    sb::Stack s = Group();
    s.cards[0].Add(Bg(sb::Button(101, {}, "Next  "))).Add(sb::Button(102, {}, "Hidden"));
    s.cards[1].Add(sb::Button(201, {}, "Back")).Add(sb::Field(202, {}, "Back"));
    ASSERT_EQ(Load(s), 0);
    Handle card = GetCardByID(2);
    uint32_t offset = 0;
    // The last argument decides whether the owner's background objects are searched: with 0 the
    // button on card 1 is not found from card 2, with 1 it is. The spaces that end the stored name
    // and the case are ignored.
    EXPECT_EQ(FindObjectByNameOnCard(48, PStr("next").data(), &card, &offset, 0), 0);
    ASSERT_EQ(FindObjectByNameOnCard(48, PStr("next").data(), &card, &offset, 1), 1);
    EXPECT_EQ(card, GetCardByID(1));  // the record lies on the owner
    // A successful search changes card to the one holding the record, so it has to be set again
    // before each search that starts from card 2.
    card = GetCardByID(2);
    EXPECT_EQ(FindObjectByNameOnCard(48, PStr("Hidden").data(), &card, &offset, 0), 0);
    // Card 2 has a button and a field both named "Back"; the kind picks field 202.
    ASSERT_EQ(FindObjectByNameOnCard(96, PStr("BACK").data(), &card, &offset, 0), 1);
    EXPECT_EQ(GetNative16(DerefHandle(card) + offset + 2), 202);
    // With card 0 the search is not tied to one card and finds "Hidden" on card 1.
    card = 0;
    ASSERT_EQ(FindObjectByName(48, PStr("hidden").data(), &card, &offset, 0), 1);
    EXPECT_EQ(card, GetCardByID(1));
    card = GetCardByID(2);
    // Positions count the owner's background buttons first: 101 is button 1 and 201 is button 2.
    // Button 102 is not on the background, so there is no third.
    ASSERT_EQ(GetIndObject(48, 2, &card, &offset), 1);
    EXPECT_EQ(GetNative16(DerefHandle(card) + offset + 2), 201);
    card = GetCardByID(2);
    EXPECT_EQ(GetIndObject(48, 3, &card, &offset), 0);
}

TEST_F(CardListTest, InsertCardPositions) {
    Handle a = NewCardHandle(98), b = NewCardHandle(98), c = NewCardHandle(98);
    ASSERT_EQ(InsertCard(a, 5), 0);  // an empty list takes it first whatever n says
    // The card goes in after position n, and 0 means the front. The list grows from a to b, a and
    // then, with c after position 1, to b, c, a.
    ASSERT_EQ(InsertCard(b, 0), 0);
    ASSERT_EQ(InsertCard(c, 1), 0);
    EXPECT_EQ(GetCardByIndex(1), b);
    EXPECT_EQ(GetCardByIndex(2), c);
    EXPECT_EQ(GetCardByIndex(3), a);
    EXPECT_EQ(gCardCount, 3);
    // The 98 bytes asked for became 100, and the last two hold the mark 0xFACE.
    EXPECT_EQ(Native16(a, 98), 0xFACE);
    EXPECT_EQ(GetHandlSize(a), 100u);
}

TEST_F(CardListTest, NewCardGoesAfterTheCurrentOne) {
    sb::Stack s;
    for (uint16_t id = 1; id <= 5; ++id) s.AddCard(id);
    s.cards[2].bkgndKind = 3;  // card 3 uses card 7's background, which is not there
    s.cards[2].bkgndCardID = 7;
    s.nextCardID = 40;
    ASSERT_EQ(Load(s), 0);
    gCurCard = GetCardByIndex(3);
    // The current card is kept both as a handle and as an id, and both are set here; the id is
    // what gPrevCardID holds after the new card is made.
    gCurCardID = 3;
    Handle card = NewCard(0, 1);
    ASSERT_NE(card, 0u);
    EXPECT_EQ(GetCardIndex(card), 4);
    // The id comes from the stack header's next card id, the word at offset 10, which then moves
    // on from 40 to 41.
    EXPECT_EQ(GetCardID(card), 40);
    EXPECT_EQ(GetBkgndKind(card), 3);
    // The new card takes over the kind and owner id of card 3 as they stand, even though no card 7
    // exists.
    EXPECT_EQ(Native16(card, 8), 7);
    EXPECT_EQ(Native16(gStackHeader, 10), 41);
    EXPECT_EQ(gCardCount, 6);
    EXPECT_EQ(gPrevCardID, 3);
}

TEST_F(CardListTest, TwentiethCardShowsTheHintOnce) {
    sb::Stack s;
    for (uint16_t id = 1; id <= 18; ++id) s.AddCard(id);
    ASSERT_EQ(Load(s), 0);
    gCurCard = GetCardByIndex(18);
    // This makes card 19, and the next call makes card 20, which shows the hint. Alerts gathers
    // everything shown so far, so an unchanged list after card 21 means that nothing was added.
    NewCard(1, 0);
    EXPECT_TRUE(Alerts().empty());
    NewCard(1, 0);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrTwentiethCard});
    NewCard(1, 0);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrTwentiethCard});
}

TEST_F(CardListTest, NewStackMakesOneBlankCard) {
    ASSERT_EQ(Load(Group()), 0);
    // The stack already loaded is replaced: seven cards become one with id 1, and the header's
    // next card id is therefore 2.
    ASSERT_EQ(NewStack(1), 0);
    EXPECT_EQ(CountCards(), 1);
    EXPECT_EQ(gCurCardID, 1);
    EXPECT_EQ(GetCardID(gCurCard), 1);
    EXPECT_EQ(gStackResFile, 0);
    EXPECT_EQ(Native16(gStackHeader, 8), 5);
    EXPECT_EQ(Native16(gStackHeader, 10), 2);
    EXPECT_EQ(Native16(gStackHeader, 54) & 1, 1);
    EXPECT_EQ(GetFirstObjOffset(gCurCard), GetHandlSize(gCurCard) - 4);  // no objects
    EXPECT_EQ(Alerts(), std::vector<int>{kStrNewStackHint});
    NewStack(1);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrNewStackHint});  // once per process
}

TEST_F(CardListTest, StackStatsCountEveryRecord) {
    sb::Stack s;
    s.AddCard(1).Add(sb::Button(1)).Add(sb::Field(2)).Add(sb::Button(3));
    s.AddCard(2).Add(sb::Graphic(4));
    sb::Resource r;
    r.type = sb::Type("Snd ");
    r.id = 1;
    r.data = std::vector<uint8_t>(5);
    s.resources.push_back(r);
    ASSERT_EQ(Load(s), 0);
    // Deleting button 3 must not change the figures: the count of 2 buttons below includes it.
    MarkDeleted(48, 3);
    StackStats st{};
    uint32_t total = GetStackStats(&st);
    EXPECT_EQ(st.cards, 2);
    EXPECT_EQ(st.buttons, 2);
    EXPECT_EQ(st.texts, 1);
    EXPECT_EQ(st.graphics, 1);
    // The card bytes are the full handle sizes, end marks included, plus a fixed 128.
    EXPECT_EQ(st.cardBytes, 128 + GetHandlSize(GetCardByIndex(1)) + GetHandlSize(GetCardByIndex(2)));
    // The resource has only 5 bytes of data, so the 76 counted covers more than the data alone.
    EXPECT_EQ(st.resourceBytes, 76u);
    EXPECT_EQ(total, st.cardBytes + 76);
}

}  // namespace
