/*
 * Finds objects in the records of the stack's cards and counts them for statistics. The lookups by
 * id and GetStackStats walk the raw records of a card, while the lookups by name and by position
 * go through an ObjectScan, which yields only what a card shows: live objects, its background
 * owner's included. A scan runs from BeginObjectScan through NextObject to EndObjectScan and keeps
 * the card it is walking locked, so each begin needs its end. Every walk steps with
 * NextObjectOffset and stops at a record that does not fit its card.
 */
#include "document/object_lookup.h"

#include <cstring>

#include "display/show_card.h"
#include "document/card_list.h"
#include "document/resource_store.h"
#include "document/stack_file.h"
#include "document/stack_resources.h"
#include "platform/byte_order.h"

namespace {

bool KindMatches(uint16_t wanted, uint16_t kind) { return wanted == object_record::kAnyKind || wanted == kind; }

// The counted name of a record, with its field's width; null for kinds
// without a name or a record too short to hold it.
const uint8_t* NameField(const uint8_t* record, uint32_t length, uint32_t* width) {
    uint32_t at;
    switch (GetNative16(record)) {
    case object_record::kGraphic: at = object_record::kGraphicName, *width = 16; break;
    case object_record::kButton: at = object_record::kButtonName, *width = 32; break;
    case object_record::kText: at = object_record::kTextName, *width = 16; break;
    default: return nullptr;
    }
    // The whole field must lie inside the record, since the comparison is given its full width: a
    // button needs kButtonName + 32 bytes.
    return length >= at + *width ? record + at : nullptr;
}

}  // namespace

int FindObjectOnCard(uint16_t kind, uint16_t id, Handle card, uint32_t* offset) {
    uint32_t size = GetHandlSize(card);
    uint32_t p = GetFirstObjOffset(card);
    HandleLock l(card);
    if (!l) return 0;
    const uint8_t* c = l.get();
    while (IsObjectAt(c, size, p)) {
        // Worked out before the record is read, so one that runs past the card is not matched.
        uint32_t next = NextObjectOffset(c, size, p);
        if (!next) break;
        uint16_t recordID = GetNative16(c + p + object_record::kID);
        // A record whose own id is 0 matches whatever id is asked for. The first match in record
        // order wins, and the deleted flag is not looked at.
        if (KindMatches(kind, GetNative16(c + p)) && (recordID == id || recordID == 0)) {
            if (offset) *offset = p;
            return 1;
        }
        p = next;
    }
    return 0;
}

int FindObject(uint16_t kind, uint16_t id, Handle* card, uint32_t* offset) {
    // The current card goes first, so its object wins when several cards use the same id. The loop
    // below then skips that card.
    if (gCurCard && FindObjectOnCard(kind, id, gCurCard, offset)) {
        if (card) *card = gCurCard;
        return 1;
    }
    for (int i = 1, n = CountCards(); i <= n; ++i) {
        Handle c = GetCardByIndex(i);
        if (c != gCurCard && FindObjectOnCard(kind, id, c, offset)) {
            if (card) *card = c;
            return 1;
        }
    }
    return 0;
}

uint8_t* GetObjectPtr(uint16_t kind, uint16_t id) {
    Handle card = 0;
    uint32_t offset = 0;
    if (!FindObject(kind, id, &card, &offset)) return nullptr;
    // No lock is held on return: the pointer is good only until the card's memory can move, so use
    // it at once or lock the card first.
    uint8_t* p = DerefHandle(card);
    return p ? p + offset : nullptr;
}

int GetObjectIndex(Handle card, uint16_t kind, uint16_t id) {
    uint32_t size = GetHandlSize(card);
    uint32_t p = GetFirstObjOffset(card);
    HandleLock l(card);
    if (!l) return 0;
    int index = 0;
    while (IsObjectAt(l.get(), size, p)) {
        uint32_t next = NextObjectOffset(l.get(), size, p);
        if (!next) break;
        if (KindMatches(kind, GetNative16(l.get() + p))) {
            // Counts only records of the wanted kind. In a card of button 3, text 5 and button 7,
            // button 7 has index 2, or 3 when any kind is asked for. Here the id must match
            // exactly.
            ++index;
            if (GetNative16(l.get() + p + object_record::kID) == id) return index;
        }
        p = next;
    }
    return 0;
}

void BeginObjectScan(ObjectScan* scan, Handle card, int backgroundFirst) {
    std::memset(scan, 0, sizeof *scan);
    scan->asked = card;
    scan->askedID = GetCardID(card);
    scan->backgroundFirst = backgroundFirst ? 1 : 0;
    Handle start = card;
    if (backgroundFirst) {
        Handle bg = GetBackgroundCard(card);
        if (bg) start = bg;
    }
    scan->card = start;
    // When the scan starts on the card asked for, all its live objects are shown. When it starts
    // on the background's owner, only that card's background objects are.
    scan->yieldAll = start == card ? 1 : 0;
    scan->cardsWalked = 1;
    // This lock lasts until the scan moves to another card or ends. Without a card the scan is
    // done before it starts.
    if (start)
        HLock(start);
    else
        scan->done = 1;
}

int NextObject(ObjectScan* scan, uint8_t** record, int crossCards) {
    while (!scan->done) {
        uint32_t size = GetHandlSize(scan->card);
        uint8_t* c = HLock(scan->card);  // balanced below; the scan holds its own lock
        HUnlock(scan->card);
        if (!c) break;
        // Goes on after the record yielded last; offset 0 means that this card has not been
        // started.
        uint32_t p = scan->record == 0 ? GetFirstObjOffset(scan->card) : NextObjectOffset(c, size, scan->record);
        while (p && IsObjectAt(c, size, p)) {
            uint32_t next = NextObjectOffset(c, size, p);
            if (!next) break;  // a record that leaves the card ends the walk
            uint16_t flags = GetNative16(c + p + object_record::kFlags);
            // Deleted records are passed over on both cards; the background flag matters only
            // while yieldAll is 0.
            if (!(flags & object_record::kFlagDeleted) &&
                ((flags & object_record::kFlagBackground) || scan->yieldAll)) {
                scan->record = p;
                if (record) *record = c + p;
                return 1;
            }
            p = next;
        }
        if (!crossCards) break;
        // A scan shows at most two cards: the asked-for one and its owner's.
        Handle next = scan->backgroundFirst ? scan->asked : GetCardByID(GetBkgndOwnerID(scan->card));
        // Also stops when the card is its own background owner, which would otherwise be shown
        // twice.
        if (!next || next == scan->card || scan->cardsWalked >= 2) break;
        HUnlock(scan->card);
        HLock(next);
        scan->card = next;
        // Going from owner to asked card, backgroundFirst is 1 and everything on the asked card is
        // shown. Going the other way it is 0, and the owner adds only its background objects.
        scan->yieldAll = scan->backgroundFirst;
        scan->record = 0;
        ++scan->cardsWalked;
    }
    // The card stays locked even now; only EndObjectScan releases it.
    scan->done = 1;
    return 0;
}

void EndObjectScan(ObjectScan* scan, Handle) {
    // Unlocks the card the scan stands on, which may differ from the one the caller passed in.
    // Clearing it makes a second call do nothing.
    if (scan->card) HUnlock(scan->card);
    scan->card = 0;
    scan->done = 1;
}

int FindObjectByNameOnCard(uint16_t kind, const uint8_t* name, Handle* card, uint32_t* offset, int trim) {
    if (!card || !*card || !name) return 0;
    ObjectScan scan;
    // Background objects come first, so a background object wins over one of the same name on the
    // card itself.
    BeginObjectScan(&scan, *card, 1);
    uint8_t* r = nullptr;
    int found = 0;
    // Testing found first keeps the scan from moving on, so scan.card and scan.record still
    // describe the match.
    while (!found && NextObject(&scan, &r, 1)) {
        if (!KindMatches(kind, GetNative16(r))) continue;
        uint32_t width = 0;
        const uint8_t* field = NameField(r, GetNative32(r + object_record::kLength), &width);
        if (field && EqualNameField(field, width, name, trim)) {
            *card = scan.card;
            if (offset) *offset = scan.record;
            found = 1;
        }
    }
    EndObjectScan(&scan, *card);
    return found;
}

int FindObjectByName(uint16_t kind, const uint8_t* name, Handle* card, uint32_t* offset, int trim) {
    for (int i = 1, n = CountCards(); i <= n; ++i) {
        Handle c = GetCardByIndex(i);
        // The call may change c to the background's owner, so the card reported is the one that
        // holds the record, not always card i.
        if (FindObjectByNameOnCard(kind, name, &c, offset, trim)) {
            if (card) *card = c;
            return 1;
        }
    }
    return 0;
}

int GetIndObject(uint16_t kind, int n, Handle* card, uint32_t* offset) {
    if (!card || !*card || n < 1) return 0;
    ObjectScan scan;
    BeginObjectScan(&scan, *card, 1);
    uint8_t* r = nullptr;
    int count = 0, found = 0;
    while (!found && NextObject(&scan, &r, 1)) {
        // Positions start at 1 and run across both cards: with two buttons on the background and
        // three on the card, n = 3 is the card's first button.
        if (KindMatches(kind, GetNative16(r)) && ++count == n) {
            *card = scan.card;
            if (offset) *offset = scan.record;
            found = 1;
        }
    }
    EndObjectScan(&scan, *card);
    return found;
}

uint32_t GetStackStats(StackStats* stats) {
    StackStats s{};
    s.cards = gCardCount;
    // The byte total starts with the stack header, so a stack without cards still has a size.
    s.cardBytes = stack_header::kSize;
    for (int i = 1, n = CountCards(); i <= n; ++i) {
        Handle c = GetCardByIndex(i);
        uint32_t size = GetHandlSize(c);
        // Added before the lock, so a card that cannot be locked still counts its bytes, though
        // not its objects.
        s.cardBytes += size;
        uint32_t p = GetFirstObjOffset(c);
        HandleLock l(c);
        if (!l) continue;
        while (IsObjectAt(l.get(), size, p)) {
            uint32_t next = NextObjectOffset(l.get(), size, p);
            if (!next) break;
            // Records marked deleted are counted as well, since the flags are not read. Other
            // kinds add only to the bytes.
            switch (GetNative16(l.get() + p)) {
            case object_record::kButton: ++s.buttons; break;
            case object_record::kGraphic: ++s.graphics; break;
            case object_record::kText: ++s.texts; break;
            }
            p = next;
        }
    }
    if (gStackResFile) s.resourceBytes = GetResFileDataSize(gStackResFile);
    if (stats) *stats = s;
    return s.cardBytes + s.resourceBytes;
}
