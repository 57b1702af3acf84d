// Runs the host entry on any block: a selector from -1 to 170, random
// parameters, some of them tokens for the rest of the input (readable,
// writable or both), handles the caller owns, cards or record offsets, on
// a small stack of two cards with a button, a field and a graphic each and
// a 'ZEBs' record whose data are the input's too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "display/display_list.h"
#include "document/card_list.h"
#include "document/card_record.h"
#include "document/object_record.h"
#include "document/resource_store.h"
#include "document/resource_types.h"
#include "document/stack_resources.h"
#include "host/address_tokens.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "modules/callback_block.h"
#include "modules/module_cache.h"
#include "modules/modules_state.h"
#include "platform/byte_order.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/window.h"
#include "alert_answers.h"
#include "small_stack.h"

namespace {

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

void Prepare() {
    fuzz::PrepareStackState();
    win::WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "FuzzHostCallBack";
    win::RegisterClass(&wc);
    gPlayerWindow = win::CreateWindowEx(0, "FuzzHostCallBack", "", win::WS_POPUP, 0, 0, 128, 96, 0, 0, 0, nullptr);
    fuzz::OpenSmallStack(128, 96);
}

// A card of the stack, or with the top bit set an object record's offset
// on one (the end mark included), so that the services taking cards and
// offsets get real ones.
uint32_t CardOrRecord(uint32_t value) {
    int count = CountCards();
    Handle card = count ? GetCardByIndex(int(value % uint32_t(count)) + 1) : 0;
    if (!(value & 0x80000000u) || !card) return card;
    HandleLock l(card);
    if (!l) return 0;
    uint32_t size = GetHandlSize(card), p = GetFirstObjOffset(card);
    for (uint32_t k = (value >> 8) % 8; k && p && IsObjectAt(l.get(), size, p); --k)
        p = NextObjectOffset(l.get(), size, p);
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 24 || size > 4096) return 0;
    // Alerts and dialogs take their first button.
    fuzz::AnswerAlerts(4);
    int cmd = int(GetLE16(data) % 172) - 1;
    uint8_t kinds = data[2], access = data[3];
    std::vector<uint8_t> rest(data + 24, data + size);
    // The 'ZEBs' record of id 1 holds the input.
    Handle zebs = NewHandle(uint32_t(rest.size()));
    if (!rest.empty()) {
        HandleLock l(zebs);
        if (l) std::memcpy(l.get(), rest.data(), rest.size());
    }
    uint16_t id = 1;
    RemoveResource(kZEBsType, id);
    AddResource(zebs, 0, kZEBsType, &id, reinterpret_cast<const uint8_t*>("\x01Z"));
    ClearCallBackBlock();
    int lending = BeginLending();
    for (int i = 0; i < 5; ++i) {
        uint32_t value = GetLE32(data + 4 + 4 * i);
        // Two bits a parameter: as given, a token, a handle the caller owns.
        switch ((kinds >> (2 * (i % 4))) & 3) {
        case 1:
            if (!rest.empty())
                value = LendAddress(rest.data() + value % rest.size(), uint32_t(rest.size() - value % rest.size()),
                                    (access >> i) & 3);
            break;
        case 2: {
            Handle h = NewHandle(value % 512);
            NoteCallerHandle(h);
            value = h;
            break;
        }
        case 3: value = CardOrRecord(value); break;
        default: break;
        }
        SetParam(i + 1, value);
    }
    // Service sizes stay small here, so that a run is quick.
    if (cmd == 15 || cmd == 110) SetParam(cmd == 15 ? 1 : 2, Param(cmd == 15 ? 1 : 2) % 100000);
    BlockPut16(callback_block::kCmd, uint16_t(cmd));
    HostCallBack();
    EndLending(lending);
    DisposeCallerHandles();
    // A card a service showed keeps its objects' nodes until it is left.
    ClearDataBase();
    win::headless::ClearScript();
    return 0;
}
