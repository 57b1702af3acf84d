/*
 * Walks through a list of button names separated by returns and hilites one button of the current
 * card at a time. StartButtonStepping keeps its own copy of the list and selects the first usable
 * name; ButtonStepKey moves on with Tab and reports the selected name to DoCallBackButton with
 * Return. gStepIndex is the place to try next, not the one hilited, and is kNoStepButton while
 * nothing is selected. gStepName holds the selected name, which is needed to invert its button
 * back.
 */
#include "objects/button_stepping.h"

#include <cstring>

#include "document/card_list.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "host/address_tokens.h"
#include "host/player_globals.h"
#include "modules/host_callbacks.h"
#include "objects/button_draw.h"
#include "platform/byte_order.h"
#include "platform/win/windows/messages.h"

namespace {

constexpr int kLeaveCardMessage = 9;

uint32_t gStepMode = 0;
uint16_t gStepIndex = kNoStepButton;
Handle gStepList = 0;
uint8_t gStepName[kStepNameMax + 2] = {};

bool IsBlankOrReturn(uint8_t c) { return c == ' ' || c == 13; }

// Counted string: byte 0 is the length, so trimming only lowers it.
void TrimTrailingBlanks(uint8_t* counted) {
    while (counted[0] && counted[counted[0]] == ' ') --counted[0];
}

// The button of that name on the current card; 0 when none. *hidden tells
// whether it is hidden.
uint16_t FindStepButton(const uint8_t* name, bool* hidden) {
    Handle card = gCurCard;
    uint32_t offset = 0;
    if (!name[0] || !FindObjectByNameOnCard(object_record::kButton, name, &card, &offset, 1)) return 0;
    HandleLock l(card);
    // The whole object head must lie within the card before its flags and id are read.
    if (!l || offset + object_record::kHeadSize > GetHandlSize(card)) return 0;
    *hidden = (GetNative16(l.get() + offset + object_record::kFlags) & object_record::kFlagHidden) != 0;
    return GetNative16(l.get() + offset + object_record::kID);
}

// Inverts, so the same call both sets a hilite and removes it. The button is looked up by name
// each time, and nothing happens when it is not found.
void HiliteStepButton(const uint8_t* name) {
    bool hidden = false;
    uint16_t id = FindStepButton(name, &hidden);
    if (!id) return;
    DataBaseHandle node = FindDataBaseObject(kButtonKind, id);
    if (DataBaseNode* n = LockNode(node)) {
        HiliteButton(n, gPlayerWindow);
        UnlockNode(node);
    }
}

// The next name from *p in the list; false when the list has no more.
bool NextName(const uint8_t* list, uint32_t size, uint32_t* p, uint8_t* name) {
    while (*p < size && IsBlankOrReturn(list[*p])) ++*p;
    if (*p >= size) return false;
    uint32_t n = 0;
    while (*p < size && list[*p] != 13 && n < kStepNameMax) name[1 + n++] = list[(*p)++];
    // The list "Go ", return, "Stop" gives the counted names "Go" (length 2) and then "Stop"
    // (length 4).
    name[0] = uint8_t(n);
    TrimTrailingBlanks(name);
    return true;
}

}  // namespace

void StartButtonStepping(Handle list) {
    gStepMode = 1;
    // The old hilite has to go while gStepName and gStepIndex still describe it. The index is then
    // cleared so that StepToNextButton does not invert the same button a second time.
    if (gStepIndex < kNoStepButton) HiliteStepButton(gStepName);
    DisposeHandleAndClear(&gStepList);
    gStepIndex = kNoStepButton;
    Handle copy = list;
    // When the copy fails gStepList stays 0, and the step below selects nothing.
    if (list && HandToHand(&copy) == 0) gStepList = copy;
    StepToNextButton(gStepList, &gStepIndex);
}

void StepToNextButton(Handle list, uint16_t* index) {
    if (*index < kNoStepButton)
        HiliteStepButton(gStepName);
    else
        *index = 0;
    HandleLock l(list);
    const uint32_t size = l ? GetHandlSize(list) : 0;
    uint8_t name[kStepNameMax + 2];
    uint32_t names = 0;
    for (uint32_t p = 0; size && NextName(l.get(), size, &p, name);) ++names;
    if (!names) {
        // A list without names selects nothing.
        *index = kNoStepButton;
        gStepName[0] = 0;
        return;
    }
    // Every name is tried at most once from the index on, so a list of
    // hidden buttons ends with nothing hilited.
    uint32_t tried = 0;
    // With names A, B (hidden) and C and index 1, B is passed over, C is hilited and the index
    // becomes 3; the next step wraps here to 0 and takes A.
    if (*index >= names) *index = 0;
    // Starts one before the first name: the first increment has to wrap to 0, so kNoStepButton
    // must be the highest 16-bit value.
    uint16_t counter = kNoStepButton;
    uint32_t p = 0;
    while (tried <= names) {
        // The end of the list restarts the scan, since a wrapped index lies behind the read
        // position.
        if (!NextName(l.get(), size, &p, name)) {
            p = 0;
            counter = kNoStepButton;
            continue;
        }
        ++counter;
        if (counter != *index) continue;
        ++tried;
        std::memcpy(gStepName, name, size_t(name[0]) + 1);
        bool hidden = false;
        uint16_t id = FindStepButton(name, &hidden);
        if (id && hidden) {
            *index = uint16_t(uint32_t(counter) + 1 >= names ? 0 : counter + 1);
            continue;
        }
        *index = uint16_t(counter + 1);
        // A name with no button on this card still uses up a step: the index has moved past it and
        // nothing is hilited.
        if (id) HiliteStepButton(name);
        return;
    }
    // Every name names a hidden button: nothing is selected.
    *index = kNoStepButton;
    gStepName[0] = 0;
}

int ButtonStepKey(win::HWND, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    if (!gStepMode || message != win::WM_KEYDOWN) return 0;
    if (wParam == win::WPARAM(win::VK_TAB)) {
        StepToNextButton(gStepList, &gStepIndex);
        return 1;
    }
    if (wParam == win::WPARAM(win::VK_RETURN) && gStepIndex < kNoStepButton) {
        namespace cb = callback_block;
        PutNative32(gCallBackBlock + cb::kParam1, 0);
        PutNative32(gCallBackBlock + cb::kParam2, 0);
        // The parameter field has 32 bits, so the name travels as a token, which must stay
        // registered until the callback has returned.
        AddressToken name = RegisterAddress(gStepName, sizeof gStepName);
        PutNative32(gCallBackBlock + cb::kParam3, uint32_t(name));
        DoCallBackButton();
        ReleaseAddress(name);
        return 1;
    }
    return 0;
}

int StopButtonStepping(int moduleMessage) {
    if (moduleMessage == kLeaveCardMessage) {
        gStepMode = 0;
        gStepIndex = kNoStepButton;
        DisposeHandleAndClear(&gStepList);
    }
    return moduleMessage;
}

uint32_t GetStepMode() { return gStepMode; }
uint16_t GetStepIndex() { return gStepIndex; }
const uint8_t* GetStepName() { return gStepName; }

void ResetButtonSteppingState() {
    gStepMode = 0;
    gStepIndex = kNoStepButton;
    gStepList = 0;
    std::memset(gStepName, 0, sizeof gStepName);
}
