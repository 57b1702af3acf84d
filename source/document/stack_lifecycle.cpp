// Making and disposing stacks and cards.
#include <cstring>

#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/document_state.h"
#include "document/font_map.h"
#include "document/stack_file.h"
#include "document/stack_resources.h"
#include "document/stack_save.h"
#include "host/alerts.h"
#include "host/background_window.h"
#include "host/file_slots.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "media/laser_player.h"
#include "platform/byte_order.h"
#include "string_ids.h"

namespace {

bool gFirstStackMade = false;

void Put16(Handle h, uint32_t offset, uint16_t v) {
    // A failed lock or an offset too near the end writes nothing, and the caller is not told. In a
    // 128-byte header, 126 is the last offset accepted.
    HandleLock l(h);
    if (l && GetHandlSize(h) >= offset + 2) PutNative16(l.get() + offset, v);
}

uint16_t Get16(Handle h, uint32_t offset) {
    HandleLock l(h);
    // An unreadable field gives 0, which callers cannot tell from a stored 0.
    return l && GetHandlSize(h) >= offset + 2 ? GetNative16(l.get() + offset) : 0;
}

void DisposeCardsAndHeader() {
    for (int i = 1, n = CountCards(); i <= n; ++i) DisposeCard(GetCardByIndex(i));
    // The list is emptied after the loop, which still looks the handles up in it; the list's own
    // handle is kept for the next stack.
    if (gCardList) SetHandleSize(gCardList, 0);
    DisposeHandle(gStackHeader);
    gStackHeader = 0;
    gCardCount = 0;
    // NewCard tests gCurCard to tell a first card from a later one, so it must not keep a disposed
    // handle.
    gCurCard = 0;
    gCurCardID = 0;
}

}  // namespace

// The settings down to gPresentValue are the player's copies of header fields. Changing one does
// not alter the header in memory.
int gStackLocked = 0;
int gAutoSave = 0;
int gIgnoreExtraClicks = 0;
int gTimersOn = 0;
int gShowCardNumber = 0;
uint16_t gPresentMode = 0;
uint16_t gPresentFlags = 0;
uint16_t gPresentValue = 0;
int gObjectPasted = 0;

// Besides filling the header, this sets player globals: timers on, lock and autosave off.
// LoadStack also calls it to get its read buffer, so those values hold until TakeHeaderSettings
// runs.
Handle NewStackHeader() {
    Handle h = NewHandle(stack_header::kSize);
    if (!h) return 0;
    HandleLock l(h);
    uint8_t* p = l.get();
    PutNative16(p + stack_header::kExperiencedUser, gAdvancedUser ? 1 : 0);
    PutNative16(p + stack_header::kVersion, 5);
    PutNative16(p + stack_header::kNextCardID, 1);
    PutNative16(p + stack_header::kNextObjectID, 1);
    PutNative16(p + stack_header::kDepth, uint16_t(gStackDepth));
    PutNative16(p + stack_header::kCardWidth, uint16_t(gCardWidth));
    PutNative16(p + stack_header::kCardHeight, uint16_t(gCardHeight));
    PutNative16(p + stack_header::kTimersOn, 1);
    gTimersOn = 1;
    PutNative16(p + stack_header::kPresentMode, gPresentMode);
    PutNative16(p + stack_header::kPresentFlags, gPresentFlags);
    if (gIgnoreExtraClicks) PutNative16(p + stack_header::kFlags, 0x02);
    gStackLocked = 0;
    gAutoSave = 0;
    // The first header after a reset hides the card number; later ones inherit the current
    // setting. A header made for loading counts as the first too.
    if (!gFirstStackMade) {
        gShowCardNumber = 0;
        PutNative16(p + stack_header::kReserved22, 1);
        gFirstStackMade = true;
    }
    PutNative16(p + stack_header::kShowCardNumber, uint16_t(gShowCardNumber));
    return h;
}

void DisposeStack() {
    // The leave action runs while the cards and header still exist.
    if (gStackHeader) { DoNamedAction(Get16(gStackHeader, stack_header::kLeaveAction), 0, 0, kStrLeaveStackLabel); }
    DisposeCardsAndHeader();
}

// Runs no leave action, which suits a header LoadStack has just refused or cards that failed to
// load.
void DiscardStack() { DisposeCardsAndHeader(); }

void MakeEmptyStack() {
    // The history entry must be made while there is still a current card, as DisposeStack clears
    // it.
    if (gCurCard) PushCardHistory();
    DisposeStack();
    gStackHeader = NewStackHeader();
    if (!gStackHeader) return;
    NewCard(1, 0);
    // A fresh header starts its card ids at 1, so this is the id NewCard has just given out.
    gCurCardID = 1;
    ResetToDefaultPalette(gPlayerWindow, 0);
}

int NewStack(int showHint) {
    // Declining here returns 1 with the open stack still untouched.
    if (!AskSaveChanges()) return 1;
    CloseStackResources(0);
    MakeEmptyStack();
    NoteStackReplaced();
    ClearStackChanged();
    gObjectPasted = 0;
    gStackHasFile = 0;
    ResetFontMap();
    if (gStackHeader) {
        // Bit 0x01 goes into the header alone: with gPresentFlags 0x04 the header gets 0x05 and
        // the global stays 0x04. The background settings below are therefore read back from the
        // header.
        Put16(gStackHeader, stack_header::kPresentFlags, uint16_t(gPresentFlags | 0x01));
        if (gPresentMode == 2) Put16(gStackHeader, stack_header::kPresentValue, gPresentValue);
        ApplyBackgroundSettings(&gBackgroundMode, Get16(gStackHeader, stack_header::kPresentMode), &gBackgroundFlags,
                                Get16(gStackHeader, stack_header::kPresentFlags), &gBackgroundValue,
                                Get16(gStackHeader, stack_header::kPresentValue));
    }
    SetUntitledStackName();
    // Unforced and once only: advanced users and repeats see nothing.
    if (showHint) DoAlert(0, kStrNewStackHint, 1, 0, 1);
    SetCardChanged();
    // Cleared again at the end, so that making the stack does not itself count as a change to be
    // saved.
    ClearStackChanged();
    return 0;
}

Handle NewCard(int blank, int grouped) {
    StopLaserPlayer();
    if (gCurCard) SaveBackground();
    gPrevCardID = gCurCardID;
    // NewCardHandle takes the record size less 2, the same convention HoldCard follows when a
    // stack is loaded.
    Handle card = NewCardHandle(card_record::kMinSize - 2);
    if (!card) {
        AlertById(kStrNotEnoughMemory);
        return 0;
    }
    uint16_t owner = 0xFFFF;
    int rc;
    if (gCurCard) {
        // A card added to an open stack starts with the current card's background owner; the first
        // card of a stack has 0xFFFF.
        owner = GetBkgndOwnerID(gCurCard);
        rc = InsertCard(card, GetCardIndex(gCurCard));
    } else {
        rc = InsertCard(card, 0);
    }
    if (rc != 0) {
        DisposeCard(card);
        return 0;
    }
    // The id is taken once the card is in the list, so a failed insertion uses none up.
    uint16_t id = Get16(gStackHeader, stack_header::kNextCardID);
    Put16(gStackHeader, stack_header::kNextCardID, uint16_t(id + 1));
    if (!gCurCard) {
        gCurCard = card;
        gCurCardID = id;
    }
    Put16(card, card_record::kID, id);
    Put16(card, card_record::kMenuBar, uint16_t(HasMenuBar()));
    Put16(card, card_record::kBkgndCardID, owner);
    Put16(card, card_record::kDepth, uint16_t(gStackDepth));
    Put16(card, card_record::kWidth, uint16_t(gCardWidth));
    Put16(card, card_record::kHeight, uint16_t(gCardHeight));
    SetCardChanged();
    if (grouped) {
        // A grouped card is marked kind 3 and saves no background of its own, unlike the other
        // branch.
        Put16(card, card_record::kBkgndKind, 3);
    } else {
        if (!blank) ResetToDefaultPalette(gPlayerWindow, 0);
        SaveCardBackground(card);
    }
    GoToCardID(id, 3, 8);
    // Erased after the move, when the new card is the one being shown.
    if (blank) EraseBackground(0);
    if (CountCards() == 20) DoAlert(0, kStrTwentiethCard, 0, 0, 1);
    return card;
}

void ResetStackLifecycleState() {
    // Makes the next NewStackHeader treat its stack as the first again.
    gFirstStackMade = false;
    gStackLocked = gAutoSave = gIgnoreExtraClicks = gTimersOn = gShowCardNumber = 0;
    gPresentMode = gPresentFlags = gPresentValue = 0;
    gObjectPasted = 0;
}
