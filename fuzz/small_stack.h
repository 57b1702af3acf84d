// A small stack in memory for fuzz targets that reach the stack's objects:
// two cards with a named button, field and graphic each, the first current.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "document/card_list.h"
#include "document/object_record.h"
#include "document/resource_store.h"
#include "document/stack_resources.h"
#include "host/address_tokens.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "modules/modules_state.h"
#include "platform/byte_order.h"
#include "platform/win/windows/window.h"

namespace fuzz {

// A zeroed record of a kind's head, named, before the card's end mark.
inline void AddObject(Handle card, uint16_t kind, uint16_t id, uint32_t head, uint32_t nameAt, const char* name) {
    uint8_t r[160] = {};
    PutNative16(r, kind);
    PutNative16(r + object_record::kID, id);
    int16_t rect[4] = {int16_t(id * 3), 10, int16_t(id * 3 + 40), 50};
    for (int i = 0; i < 4; ++i) PutNative16(r + object_record::kRect + 2 * i, uint16_t(rect[i]));
    PutNative32(r + object_record::kLength, head);
    r[nameAt] = uint8_t(std::strlen(name));
    std::memcpy(r + nameAt + 1, name, r[nameAt]);
    InsertHandleBytes(card, r, GetObjListEnd(card), head);
}

// The modules' state is made before the exit handler is registered, so
// that it is still there when the handler closes the stack.
inline void PrepareStackState() {
    // The full-screen dissolve works over the whole screen; a small one keeps each run short.
    win::SetScreenSize(160, 120);
    ResetModulesState();
    ResetAddressTokens();
    InitHandles();
    InitFileSlots();
    std::atexit([] {
        CloseStackResources(1);
        DisposeAllHandles();
    });
}

inline void MakeSmallStack() {
    MakeEmptyStack();
    NewCard(1, 0);
    for (int i = 1; i <= CountCards(); ++i) {
        Handle card = GetCardByIndex(i);
        uint16_t base = uint16_t(10 * i);
        AddObject(card, object_record::kButton, base + 1, object_record::kButtonHead, object_record::kButtonName, "B");
        AddObject(card, object_record::kText, base + 2, object_record::kTextHead, object_record::kTextName, "F");
        AddObject(card, object_record::kGraphic, base + 3, object_record::kGraphicHead, object_record::kGraphicName,
                  "G");
    }
    gCurCard = GetCardByIndex(1);
    gCurCardID = GetCardID(gCurCard);
}

// The stack made and shown at the card size, with a scratch resource file.
inline void OpenSmallStack(int width, int height) {
    MakeSmallStack();
    SetCardSize(width, height, 8);
    gStackResFile = OpenScratchResFile();
}

}  // namespace fuzz
