/*
 * Edits the object records and shared pictures inside card handles by inserting and cutting bytes
 * in place. Bytes are first copied out into a vector, then put into the target, and the length
 * stored in the card's head is adjusted with each insertion or cut. UngroupCard hands a background
 * on to another member or cuts a member's link, and uses CopyBackgroundObjects for the objects.
 * CopyObjectToCard does the moves and copies of single objects; the two Move functions check the
 * background flag and the target first.
 */
#include "document/background_groups.h"

#include <vector>

#include "display/show_card.h"
#include "document/card_list.h"
#include "document/card_record.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "document/stack_file.h"
#include "document/stack_save.h"
#include "host/alerts.h"
#include "host/stack_changes.h"
#include "platform/byte_order.h"
#include "string_ids.h"

namespace {

// 0 stands for a card that is too short or cannot be locked as well as for a stored 0.
uint16_t CardU16(Handle card, uint32_t at) {
    HandleLock l(card);
    return l && GetHandlSize(card) >= at + 2 ? GetNative16(l.get() + at) : 0;
}

void SetCardU16(Handle card, uint32_t at, uint16_t v) {
    HandleLock l(card);
    if (l && GetHandlSize(card) >= at + 2) PutNative16(l.get() + at, v);
}

// The card's stored length follows every insertion and cut.
void AdjustCardLength(Handle card, int64_t delta) {
    HandleLock l(card);
    if (!l || GetHandlSize(card) < card_record::kHeadSize) return;
    uint8_t* p = l.get() + card_record::kLength;
    PutNative32(p, uint32_t(int64_t(GetNative32(p)) + delta));
}

// The record at offset, or its length 0 when none lies there.
uint32_t RecordLength(Handle card, uint32_t offset) {
    HandleLock l(card);
    if (!l) return 0;
    uint32_t next = NextObjectOffset(l.get(), GetHandlSize(card), offset);
    return next ? next - offset : 0;
}

// The range is not checked here: it must come from RecordLength or GetFirstObjOffset. The copy is
// needed because growing a handle can move its block.
std::vector<uint8_t> RecordBytes(Handle card, uint32_t offset, uint32_t length) {
    HandleLock l(card);
    if (!l) return {};
    return std::vector<uint8_t>(l.get() + offset, l.get() + offset + length);
}

Handle OwnerOf(Handle member) { return GetCardByID(CardU16(member, card_record::kBkgndCardID)); }

}  // namespace

int InsertIntoCard(Handle card, const uint8_t* bytes, uint32_t offset, uint32_t length) {
    // The stored length changes only once the bytes are in, so a refused insertion leaves it
    // right.
    if (InsertHandleBytes(card, bytes, offset, length) != 0) return -1;
    AdjustCardLength(card, length);
    return 0;
}

void CopyBackgroundObjects(Handle fromCard, Handle toCard) {
    // Within one card the insertions at the front would shift the records still being walked.
    if (!fromCard || !toCard || fromCard == toCard) return;
    uint32_t at = GetFirstObjOffset(toCard);
    // Only the source card's own objects: the walk does not cross cards.
    for (uint32_t p = GetFirstObjOffset(fromCard);;) {
        uint32_t length = RecordLength(fromCard, p);
        if (!length) return;
        std::vector<uint8_t> record = RecordBytes(fromCard, p, length);
        // Stepped before the tests below, or a skipped record would be met again forever.
        p += length;
        uint16_t flags = GetNative16(record.data() + object_record::kFlags);
        if (!(flags & object_record::kFlagBackground) || (flags & object_record::kFlagDeleted)) continue;
        PutNative16(record.data() + object_record::kID, NewObjectID());
        if (InsertIntoCard(toCard, record.data(), at, length) != 0) return;
        // The next copy goes behind this one, which keeps the source order.
        at += length;
    }
}

void UngroupCard(Handle card) {
    if (!card || GetHandlSize(card) < card_record::kMinSize) return;
    uint16_t kind = GetBkgndKind(card);
    if (kind == card_record::kBkgndOwn) {
        uint16_t oldID = GetCardID(card);
        // All bytes from the picture's start up to the first object, so the block fits at the same
        // offset in another card.
        uint32_t block = GetFirstObjOffset(card) - card_record::kPicture;
        std::vector<uint8_t> picture = RecordBytes(card, card_record::kPicture, block);
        Handle owner = 0;
        for (int i = 1, n = CountCards(); i <= n; ++i) {
            Handle c = GetCardByIndex(i);
            if (c == card || GetBkgndKind(c) != card_record::kBkgndShared ||
                CardU16(c, card_record::kBkgndCardID) != oldID)
                continue;
            // The first member in list order becomes the owner, and later ones are linked to it.
            // With B, C and D sharing A's background, B gets the picture, and C and D then point
            // to B. If B cannot grow, the loop stops before any link has changed.
            if (!owner) {
                if (InsertIntoCard(c, picture.data(), card_record::kPicture, block) != 0) break;
                SetCardU16(c, card_record::kBkgndKind, card_record::kBkgndOwn);
                SetCardU16(c, card_record::kBkgndCardID, 0);
                owner = c;
            } else {
                SetCardU16(c, card_record::kBkgndCardID, GetCardID(owner));
            }
        }
        // Last, because only with the picture and the new kind in place does GetFirstObjOffset
        // find the owner's objects behind the block.
        if (owner) CopyBackgroundObjects(card, owner);
    } else if (kind == card_record::kBkgndShared) {
        // Looked up before the link that OwnerOf reads is set to 0.
        Handle owner = OwnerOf(card);
        SetCardU16(card, card_record::kBkgndKind, card_record::kBkgndNone);
        SetCardU16(card, card_record::kBkgndCardID, 0);
        SetBackgroundChanged();
        SaveBackground();
        if (owner) CopyBackgroundObjects(owner, card);
    }
}

int CopyObjectToCard(uint16_t kind, uint16_t id, Handle toCard, int copyMode, int atFront) {
    Handle from = 0;
    uint32_t offset = 0;
    if (!toCard || !FindObject(kind, id, &from, &offset)) return 0;
    uint32_t length = RecordLength(from, offset);
    if (!length) return 0;
    std::vector<uint8_t> record = RecordBytes(from, offset, length);
    if (record.empty()) {
        AlertById(kStrNotEnoughMemory);
        return 0;
    }
    // The object goes in before it leaves, so that a card that cannot take
    // it loses nothing.
    uint32_t at = atFront ? GetFirstObjOffset(toCard) : GetObjListEnd(toCard);
    if (InsertIntoCard(toCard, record.data(), at, length) == 0) {
        if (copyMode == 0) {
            // Inserting at or before the original pushes it back: an object of 40 bytes at 200,
            // inserted at 120, now has its old bytes at 240.
            if (toCard == from && at <= offset) offset += length;
            if (DeleteHandleBytes(from, offset, length) == 0) AdjustCardLength(from, -int64_t(length));
        }
        return 0;
    }
    // Back to the end of its own card; a copy goes there too.
    uint32_t end = GetObjListEnd(from);
    bool placed;
    // The object to be moved is already the last one on its card, so it can stay where it is.
    if (copyMode == 0 && end == offset + length) {
        placed = true;
    } else {
        // The end lies behind the original, so offset still holds for the cut below.
        placed = InsertIntoCard(from, record.data(), end, length) == 0;
        if (placed && copyMode == 0 && DeleteHandleBytes(from, offset, length) == 0)
            AdjustCardLength(from, -int64_t(length));
    }
    if (!placed) AlertById(kStrNotEnoughMemory);
    return 1;
}

void MoveObjectToCard(uint16_t kind, uint16_t id, Handle card) {
    Handle on = 0;
    uint32_t offset = 0;
    if (!card || !FindObject(kind, id, &on, &offset) || on == card) return;
    uint16_t flags = 0;
    {
        HandleLock l(on);
        // The lock ends with this block, before CopyObjectToCard changes the handle's size.
        if (l) flags = GetNative16(l.get() + offset + object_record::kFlags);
    }
    if (flags & object_record::kFlagBackground) return;
    CopyObjectToCard(kind, id, card, 0, 0);
}

void MoveObjectToBackground(uint16_t kind, uint16_t id) {
    Handle on = 0;
    uint32_t offset = 0;
    if (!FindObject(kind, id, &on, &offset)) return;
    uint16_t flags = 0;
    {
        HandleLock l(on);
        if (l) flags = GetNative16(l.get() + offset + object_record::kFlags);
    }
    // Objects without the background flag stay on their card, and so does one whose card could not
    // be locked, as flags is then 0.
    if (!(flags & object_record::kFlagBackground)) return;
    Handle background = GetBackgroundCard(on);
    if (background && background != on) CopyObjectToCard(kind, id, background, 0, 0);
}
