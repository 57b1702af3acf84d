#include "document/card_navigation.h"
#include "document/document_state.h"

#include <cstdio>
#include <cstring>

#include "display/display_list.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/stack_file.h"
#include "host/byte_order.h"
#include "host/file_slots.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "platform/win/window.h"
#include "string_ids.h"

uint16_t gHomeCardID = 0;
int gHomeStackKnown = 0;

namespace {

constexpr unsigned kUntitledName = kStrUntitled;
constexpr unsigned kCardNumberText = kStrCardNumberPrefix;  // " - Card "

// Whether the last title set showed a card number.
int gTitleShowedNumber = 0;

int StackShowsCardNumber() {
    HandleLock h(gStackHeader);
    return h && GetHandlSize(gStackHeader) >= stack_header::kSize &&
           GetNative16(h.get() + stack_header::kShowCardNumber) != 0;
}

// The current card's position among the cards not marked deleted; 0 when
// no card is current.
int CurrentCardNumber() {
    if (!gCurCard) return 0;
    int number = 0;
    for (int i = 1, n = CountCards(); i <= n; ++i) {
        Handle card = GetCardByIndex(i);
        HandleLock l(card);
        if (l && GetHandlSize(card) >= card_record::kHeadSize &&
            !(GetNative16(l.get() + card_record::kFlags) & card_record::kFlagDeleted))
            ++number;
        if (card == gCurCard) return number;
    }
    return 0;
}

}  // namespace

// The moves, the history and the named actions come with the navigation
// code; until then arriving shows the current card and leaving empties the
// display list.
void CloseCard(int) { ClearDataBase(); }
void ArriveAtCard(int transition, int speed, int) {
    if (gCurCard) ShowCard(gCurCard, int16_t(transition), int16_t(speed), 1);
}
void FlushCard(int arriving) {
    if (!gCurCard) return;
    ClearDataBase();
    ShowCard(gCurCard, 3, 8, uint32_t(arriving));
}
void GoToCardID(uint16_t, int, int) {}
int PushCardHistory() { return 0; }
int DoNamedAction(uint16_t, int, int, int) { return 0; }
int RunActionResource(uint16_t, int, int, const char*) { return 0; }

void SetStackTitle(int force) {
    int number = CurrentCardNumber();
    int showNumber = StackShowsCardNumber();
    char title[160];
    if (gStackHasFile) std::snprintf(title, sizeof title, "%s", GetStackName());
    else GetIndString(kUntitledName, title, sizeof title);
    if (showNumber && number) {
        char text[32];
        GetIndString(kCardNumberText, text, sizeof text);
        if (text[0] && text[1] && IsGroupCard(gCurCard)) text[1] = '*';
        size_t n = std::strlen(title);
        std::snprintf(title + n, sizeof title - n, "%s%d", text, number);
    }
    int keep = !showNumber && !gTitleShowedNumber && !force && win::GetWindowTextLength(gPlayerWindow) > 0;
    gTitleShowedNumber = showNumber;
    if (!keep) win::SetWindowText(gPlayerWindow, title);
}

void ResetCardNavigationState() {
    gHomeCardID = 0;
    gHomeStackKnown = 0;
    gTitleShowedNumber = 0;
}
