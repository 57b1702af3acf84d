#include "document/stack_fixups.h"

#include "display/display_pending.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/picture_conversion.h"
#include "document/stack_file.h"
#include "document/workspace_resource.h"
#include "host/background_window.h"
#include "host/byte_order.h"
#include "host/file_slots.h"
#include "host/mac_helpers.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "objects/test_answers.h"

namespace {

// The stack's own preferences become the player's.
void TakeHeaderSettings() {
    HandleLock h(gStackHeader);
    if (!h || GetHandlSize(gStackHeader) < stack_header::kSize) return;
    const uint8_t* p = h.get();
    gTimersOn = GetNative16(p + stack_header::kTimersOn) != 0;
    gAutoSave = GetNative16(p + stack_header::kAutoSave) != 0;
    gIgnoreExtraClicks = (GetNative16(p + stack_header::kFlags) & stack_header::kFlagIgnoreClicks) != 0;
    gShowCardNumber = GetNative16(p + stack_header::kShowCardNumber) != 0;
    gStackLocked = GetNative16(p + stack_header::kLocked) != 0;
    gPresentMode = GetNative16(p + stack_header::kPresentMode);
    gPresentFlags = GetNative16(p + stack_header::kPresentFlags);
    gPresentValue = GetNative16(p + stack_header::kPresentValue);
}

}  // namespace

void FixStackHeader() {
    if (!gStackHeader) return;
    uint16_t width = 0, height = 0;
    {
        HandleLock h(gStackHeader);
        if (!h) return;
        uint8_t* p = h.get();
        uint16_t present = GetNative16(p + stack_header::kPresentValue);
        if (present == 255) PutNative16(p + stack_header::kPresentValue, 256);
        else if (present == 0) PutNative16(p + stack_header::kPresentValue, 1);
        if (int16_t(GetNative16(p + stack_header::kVersion)) < 5) {
            PutNative16(p + stack_header::kVersion, 5);
            gStackConverted |= 0x01;
        }
        width = GetNative16(p + stack_header::kCardWidth);
        height = GetNative16(p + stack_header::kCardHeight);
    }
    int count = CountCards();
    for (int i = 1; i <= count; ++i) {
        Handle card = GetCardByIndex(i);
        if (!card || GetHandlSize(card) < card_record::kHeadSize) continue;
        HandleLock l(card);
        if (!l) continue;
        PutNative16(l.get() + card_record::kWidth, width);
        PutNative16(l.get() + card_record::kHeight, height);
    }
}

void FinishStackOpen() {
    gCurCard = 0;
    gStackConverted = 0;
    FixStackHeader();
    TakeHeaderSettings();
    int converted = 0;
    AdaptStackDepth(&converted);
    // A damaged header's size (above 32767) makes no screen bitmap.
    if (gStackHeader && gCardWidth > 0 && gCardHeight > 0) SetCardSize(gCardWidth, gCardHeight, gStackDepth);
    ApplyBackgroundSettings(&gBackgroundMode, gPresentMode, &gBackgroundFlags, gPresentFlags, &gBackgroundValue,
                            gPresentValue);
    ClearTestAnswers();
    gStackHasFile = 1;
    ClearStackChanged();
    if (converted) gStackConverted |= 0x02;
    SetStackNameFromSlot();
    if (!gShowCardNumber) SetStackTitle(1);
    NoteHomeStack();
    if (IsHomeStackName(GetStackName())) gHomeStackKnown = 1;
    LoadWorkspace();
}
