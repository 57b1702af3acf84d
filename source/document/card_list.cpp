/*
 * Keeps the stack's cards as a packed array of fixed-size entries in one handle, each entry
 * starting with the card's own handle, and reads fields and object positions out of the cards. The
 * number of cards follows from the array's size, so it must be resized in whole entries. Card
 * positions given to and returned by the lookups count from 1. Objects are walked from
 * GetFirstObjOffset with NextObjectOffset until it answers 0, and these checks keep damaged
 * lengths from leading out of the card.
 */
#include "document/card_list.h"

#include <cstring>
#include <vector>

#include "document/stack_file.h"
#include "host/alerts.h"
#include "host/counted_strings.h"
#include "platform/byte_order.h"
#include "string_ids.h"

Handle gStackHeader = 0;
Handle gCardList = 0;
// A 16-bit copy of the count, renewed by the functions that change the list; CountCards goes by
// the handle's size instead.
uint16_t gCardCount = 0;
Handle gCurCard = 0;
uint16_t gCurCardID = 0;
uint16_t gPrevCardID = 0;

namespace {

// i counts from 0 here and is not checked.
Handle EntryCard(const uint8_t* list, int i) { return GetNative32(list + size_t(i) * kCardListEntrySize); }

uint16_t CardField16(Handle card, uint32_t offset) {
    if (GetHandlSize(card) < offset + 2) return 0;
    HandleLock l(card);
    return l ? GetNative16(l.get() + offset) : 0;
}

}  // namespace

int EqualNameField(const uint8_t* field, uint32_t fieldWidth, const uint8_t* name, int trim) {
    uint8_t copy[256];
    // A length byte too big for the field is cut to what fits: 200 in a field of 16 gives 15.
    // fieldWidth must be 1 to 256, the size of copy.
    uint32_t n = field[0] < fieldWidth - 1 ? field[0] : fieldWidth - 1;
    std::memcpy(copy + 1, field + 1, n);
    if (trim)
        while (n > 0 && copy[n] == ' ') --n;
    copy[0] = uint8_t(n);
    return EqualPString(copy, name);
}

Handle NewCardHandle(uint32_t n) {
    // Keeps n + 2 from overflowing; the two extra bytes hold the end mark behind the n bytes asked
    // for.
    if (n > 0x7FFFFFF0u) return 0;
    Handle h = NewHandle(n + 2);
    if (!h) return 0;
    HandleLock l(h);
    PutNative16(l.get() + n, card_record::kEndMark);
    return h;
}

void DisposeCard(Handle card) { DisposeHandle(card); }

int InsertCard(Handle card, int n) {
    if (!gCardList) gCardList = NewHandle(0);
    uint32_t size = GetHandlSize(gCardList);
    int count = int(size / kCardListEntrySize);
    if (!gCardList || SetHandleSize(gCardList, size + kCardListEntrySize) != 0) {
        AlertById(kStrNotEnoughMemory);  // "Not enough memory available ..."
        return 1;
    }
    // n is the number of entries that stay in front: with 3 cards, n = 1 makes the new card number
    // 2 and moves two entries up. Negative values mean the front, too large ones the end.
    if (count == 0 || n < 0) n = 0;
    if (n > count) n = count;
    HandleLock l(gCardList);
    uint8_t* at = l.get() + size_t(n) * kCardListEntrySize;
    std::memmove(at + kCardListEntrySize, at, size_t(count - n) * kCardListEntrySize);
    std::memset(at, 0, kCardListEntrySize);
    PutNative32(at, card);
    gCardCount = uint16_t(count + 1);
    return 0;
}

int AppendCards(const Handle* cards, int count) {
    if (count <= 0) return 0;
    if (!gCardList) gCardList = NewHandle(0);
    uint32_t size = gCardList ? GetHandlSize(gCardList) : 0;
    // Reckoned in 64 bits, so a large count cannot wrap round to a small size. The list grows once
    // for the whole batch.
    uint64_t grown = uint64_t(size) + uint64_t(count) * kCardListEntrySize;
    if (!gCardList || grown > 0x7FFFFFF0u || SetHandleSize(gCardList, uint32_t(grown)) != 0) {
        AlertById(kStrNotEnoughMemory);  // "Not enough memory available ..."
        return 1;
    }
    HandleLock l(gCardList);
    uint8_t* at = l.get() + size;
    std::memset(at, 0, size_t(count) * kCardListEntrySize);
    for (int i = 0; i < count; ++i) PutNative32(at + size_t(i) * kCardListEntrySize, cards[i]);
    gCardCount = uint16_t(grown / kCardListEntrySize);
    return 0;
}

// Only the list entry goes; the card's own handle is not disposed of.
int RemoveCardEntry(int index) {
    int count = CountCards();
    if (index < 1 || index > count) return 1;
    {
        HandleLock l(gCardList);
        if (!l) return 1;
        uint8_t* at = l.get() + size_t(index - 1) * kCardListEntrySize;
        // Removing number 2 of 5 moves the 3 entries behind it down by one.
        std::memmove(at, at + kCardListEntrySize, size_t(count - index) * kCardListEntrySize);
    }
    SetHandleSize(gCardList, uint32_t(count - 1) * kCardListEntrySize);
    gCardCount = uint16_t(count - 1);
    return 0;
}

uint16_t NewObjectID() {
    HandleLock l(gStackHeader);
    if (!l) return 0;
    uint16_t id = GetNative16(l.get() + stack_header::kNextObjectID);
    // The counter wraps to 0 after 65535, and 0 is also the answer when there is no header.
    PutNative16(l.get() + stack_header::kNextObjectID, uint16_t(id + 1));
    return id;
}

int CountCards() { return gCardList ? int(GetHandlSize(gCardList) / kCardListEntrySize) : 0; }

Handle GetCardByIndex(int index) {
    if (index < 1 || index > CountCards()) return 0;
    HandleLock l(gCardList);
    return l ? EntryCard(l.get(), index - 1) : 0;
}

namespace {

// In use while at least one CardIdIndexScope lives; scopes counts nested ones. The count of -1
// matches no list, so the first lookup builds the table.
struct CardIdIndex {
    int scopes = 0;
    Handle list = 0;
    int count = -1;
    std::vector<int32_t> first;  // by id: 1 + the first entry with it, or 0
} gIdIndex;

// The entry that the scan below would find first, or -1 when the index is
// not in use.
int IndexedCard(const uint8_t* list, int count, uint16_t id) {
    if (gIdIndex.scopes == 0) return -1;
    // Only another list handle or another count is noticed. Code that holds a scope must therefore
    // not change card ids or replace entries while the count stays the same.
    if (gIdIndex.list != gCardList || gIdIndex.count != count) {
        gIdIndex.first.assign(0x10000, 0);
        // Backwards, so that among cards with the same id the lowest entry is written last and
        // wins, as in the scan.
        for (int i = count - 1; i >= 0; --i) {
            Handle c = EntryCard(list, i);
            if (c) gIdIndex.first[GetCardID(c)] = i + 1;
        }
        gIdIndex.list = gCardList;
        gIdIndex.count = count;
    }
    return gIdIndex.first[id] - 1;
}

}  // namespace

CardIdIndexScope::CardIdIndexScope() { ++gIdIndex.scopes; }

CardIdIndexScope::~CardIdIndexScope() {
    // The end of the last scope frees the table, so the next one starts afresh.
    if (--gIdIndex.scopes == 0) gIdIndex = CardIdIndex{};
}

Handle GetCardByID(uint16_t id) {
    int count = CountCards();
    if (count == 0) return 0;
    HandleLock l(gCardList);
    if (!l) return 0;
    int at = IndexedCard(l.get(), count, id);
    if (at >= 0) {
        Handle c = EntryCard(l.get(), at);
        // A hit is checked against the card itself; if its id has changed since, the scan below
        // decides.
        if (GetCardID(c) == id) return c;
    } else if (gIdIndex.scopes) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        Handle c = EntryCard(l.get(), i);
        // GetCardID answers 0 for an empty entry, so without the test of c a search for id 0 would
        // stop there.
        if (GetCardID(c) == id && c) return c;
    }
    return 0;
}

Handle GetCardByName(const uint8_t* name) {
    int count = CountCards();
    if (!name || count == 0) return 0;
    for (int i = 1; i <= count; ++i) {
        Handle c = GetCardByIndex(i);
        if (GetHandlSize(c) < card_record::kHeadSize) continue;
        HandleLock l(c);
        // The field holds a length byte and up to 15 characters. Trailing spaces count, as trim is
        // 0.
        if (l && EqualNameField(l.get() + card_record::kName, 16, name, 0)) return c;
    }
    return 0;
}

int GetCardIndex(Handle card) {
    int count = CountCards();
    // A card that is not found gives count + 1, and for an empty list that is 1.
    if (count == 0) return 1;
    HandleLock l(gCardList);
    if (!l) return count + 1;
    for (int i = 0; i < count; ++i)
        if (EntryCard(l.get(), i) == card) return i + 1;
    return count + 1;
}

uint16_t GetCardID(Handle card) { return card ? CardField16(card, card_record::kID) : 0; }

uint16_t GetBkgndKind(Handle card) { return card ? CardField16(card, card_record::kBkgndKind) : 0; }

// A damaged file can link kind-3 cards in a ring: the walk takes at most as
// many steps as there are cards, and a ring answers 0 (no card owns the
// picture).
uint16_t GetBkgndOwnerID(Handle card) {
    if (!card) return 0;
    uint16_t id = GetCardID(card);
    Handle c = card;
    for (int steps = 0; GetBkgndKind(c) == 3; ++steps) {
        if (steps > CountCards()) return 0;
        id = CardField16(c, card_record::kBkgndCardID);
        c = GetCardByID(id);
        // A link to a card that is not in the list ends the walk, and the id it named is the
        // answer.
        if (!c) break;
    }
    return id;
}

int IsBkgndShared(Handle card) {
    if (GetBkgndKind(card) != 1) return 0;
    uint16_t id = GetCardID(card);
    for (int i = 1, n = CountCards(); i <= n; ++i) {
        Handle c = GetCardByIndex(i);
        // The owner is sought through the whole chain, so a card linked by way of another one
        // counts too.
        if (c != card && GetBkgndKind(c) == 3 && GetBkgndOwnerID(c) == id) return 1;
    }
    return 0;
}

int IsGroupCard(Handle card) {
    switch (GetBkgndKind(card)) {
    case 3: return 1;
    case 1: return IsBkgndShared(card);
    default: return 0;
    }
}

uint32_t GetFirstObjOffset(Handle card) {
    uint32_t size = GetHandlSize(card);
    // Too short for a card: the last two bytes are taken as the place of the end mark.
    if (size < card_record::kMinSize) return size >= 2 ? size - 2 : 0;
    HandleLock l(card);
    return l ? FirstObjOffsetIn(l.get(), size) : size - 4;
}

uint32_t FirstObjOffsetIn(const uint8_t* card, uint32_t size) {
    if (size < card_record::kMinSize) return size >= 2 ? size - 2 : 0;
    uint32_t p = card_record::kHeadSize;
    uint16_t kind = GetNative16(card + card_record::kBkgndKind);
    if (kind != 0 && kind != 3) {
        // A picture block that would leave the card (or whose length field
        // does not fit in it) ends the list at once.
        if (size < card_record::kPicLength + 4) return size - 4;
        uint32_t block = GetNative32(card + card_record::kPicLength);
        // Compared by subtraction, as adding a huge stored length to p could wrap round to a small
        // offset.
        p = block <= size - 4 - card_record::kHeadSize ? p + block : size - 4;
    }
    return p;
}

bool IsObjectAt(const uint8_t* card, uint32_t size, uint32_t p) {
    // A zero word where a record would start ends the list.
    return size >= 2 && p <= size - 2 && GetNative16(card + p) != 0;
}

uint32_t NextObjectOffset(const uint8_t* card, uint32_t size, uint32_t p) {
    if (!IsObjectAt(card, size, p) || size - p < 24) return 0;
    uint32_t length = GetNative32(card + p + object_record::kLength);
    // With size 500 and p 460, a length of 60 passes the 40 bytes left and gives 0. The least
    // length of 24 makes each step go forward, so a walk must end.
    if (length < 24 || length > size - p) return 0;
    return p + length;
}

uint32_t GetObjListEnd(Handle card) {
    uint32_t size = GetHandlSize(card);
    uint32_t p = GetFirstObjOffset(card);
    HandleLock l(card);
    if (!l) return p;
    while (uint32_t next = NextObjectOffset(l.get(), size, p)) p = next;
    return p;
}

uint8_t* GetFirstObjectPtr(Handle card) {
    uint8_t* p = DerefHandle(card);
    return p ? p + GetFirstObjOffset(card) : nullptr;
}

uint8_t* DerefHandle(Handle h) {
    uint8_t* p = HLock(h);
    // The pointer outlives the lock, so it holds only until the handle is resized or disposed of.
    if (p) HUnlock(h);
    return p;
}

int CTabSizeForDepth() {
    HandleLock l(gStackHeader);
    int depth = l ? int16_t(GetNative16(l.get() + stack_header::kDepth)) : 8;
    // Deeper stacks would shift past the word.
    if (depth < 0 || depth > 24) depth = depth < 0 ? 0 : 24;
    // Eight bytes for each of 2 to the power depth colours, and 8 more: depth 8 gives 2048 + 8 =
    // 2056.
    return (8 << depth) + 8;
}
