/*
 * Takes cards and objects marked deleted out of the open stack: PurgeDeletedCards walks the list,
 * passes marked cards to RemoveCard and cuts marked objects from the rest.
 */
#include "document/card_purge.h"

#include "document/background_groups.h"
#include "document/card_list.h"
#include "document/stack_file.h"
#include "platform/byte_order.h"

namespace {

void CutDeletedObjects(Handle card) {
    uint32_t p = GetFirstObjOffset(card);
    for (;;) {
        uint32_t size = GetHandlSize(card), next, length;
        bool deleted;
        {
            // The lock ends with this block, before DeleteHandleBytes resizes the card.
            HandleLock l(card);
            if (!l) return;
            next = NextObjectOffset(l.get(), size, p);
            if (!next) return;
            length = next - p;
            deleted = GetNative16(l.get() + p + object_record::kFlags) & object_record::kFlagDeleted;
        }
        // After a cut p stays, because the following record has moved down to it.
        if (!deleted)
            p = next;
        else if (DeleteHandleBytes(card, p, length) != 0)
            return;
    }
}

}  // namespace

void RemoveCard(Handle card) {
    if (IsBkgndShared(card)) UngroupCard(card);
    // The index is looked up while the handle is still valid.
    int index = GetCardIndex(card);
    DisposeCard(card);
    RemoveCardEntry(index);
}

int PurgeDeletedCards() {
    // After a removal i stays, as the next card has taken that index, and the count is read
    // afresh.
    for (int i = 1; i <= CountCards();) {
        Handle c = GetCardByIndex(i);
        uint16_t flags = 0;
        if (GetHandlSize(c) >= card_record::kHeadSize) {
            HandleLock l(c);
            flags = l ? GetNative16(l.get() + card_record::kFlags) : 0;
        }
        // The card being shown stays until a later purge.
        if ((flags & card_record::kFlagDeleted) && c != gCurCard) {
            RemoveCard(c);
            continue;
        }
        CutDeletedObjects(c);
        ++i;
    }
    gCardCount = uint16_t(CountCards());
    return gCardCount;
}
