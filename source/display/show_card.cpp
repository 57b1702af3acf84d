#include "display/show_card.h"

#include "document/card_list.h"
#include "document/stack_file.h"
#include "host/byte_order.h"

Handle GetBackgroundCard(Handle card) {
    if (!card || GetHandlSize(card) < card_record::kHeadSize) return 0;
    if (GetBkgndKind(card) == 1) return card;
    HandleLock l(card);
    return l ? GetCardByID(GetNative16(l.get() + card_record::kBkgndCardID)) : 0;
}
