// Moves that a stack's own actions ask for: the input makes a stack of one
// to four cards whose stack and cards arrive and leave by named actions
// that go to cards by code or id, or to stacks (the stack itself, another
// one, one that is not there), saves it to a file and opens it as the
// player does; the rest of the input is the user: moves of their own,
// Escape, and time on the player's clock. Loops of moves must stay loops,
// never a nest on the machine stack, and every run must end.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/card_record.h"
#include "document/resource_store.h"
#include "document/stack_file.h"
#include "document/stack_header.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "document/stack_save.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/main_handler.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/clock.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "alert_answers.h"

namespace {

constexpr uint32_t kActn = 0x4163746Eu;  // 'Actn'
constexpr uint16_t kFirstAction = 100;
constexpr int kActions = 7;

std::string gFolder, gStack, gOther;

// Reads the input a byte at a time; zeros once it is used up.
struct Input {
    const uint8_t* p;
    size_t left;
    uint8_t Next() {
        if (!left) return 0;
        --left;
        return *p++;
    }
};

win::LRESULT PlayerProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    win::LRESULT r = 0;
    if (HandlePlayerMessage(w, m, wp, lp, &r)) return r;
    return win::DefWindowProc(w, m, wp, lp);
}

// A reference to a file as a record holds it in memory: path, pad to even,
// reference word and long, name.
std::vector<uint8_t> HeldRef(const std::string& hostPath) {
    char path[kSlotPathSize] = "";
    if (!MapFromHostPath(hostPath.c_str(), path, sizeof path)) std::snprintf(path, sizeof path, "C:\\gone.skx");
    char name[kSlotPathSize];
    GetPathFileName(path, name);
    std::vector<uint8_t> ref(path, path + std::strlen(path) + 1);
    if (ref.size() & 1) ref.push_back(0);
    ref.resize(ref.size() + 6, 0);
    ref.insert(ref.end(), name, name + std::strlen(name) + 1);
    return ref;
}

// An 'Actn' record that goes to a card by code or id, or to a stack.
Handle GoAction(Input& in) {
    static const int16_t kCodes[] = {-1, -2, -3, -4, -5, -6, 1, 2, 3, 4, 9};
    const int16_t destination = kCodes[in.Next() % (sizeof kCodes / sizeof kCodes[0])];
    const uint8_t stack = in.Next() % 5;  // 0-1 none, 2 itself, 3 another, 4 one that is not there
    std::vector<uint8_t> ref;
    if (stack == 2) ref = HeldRef(gStack);
    if (stack == 3) ref = HeldRef(gOther);
    if (stack == 4) ref = HeldRef(gFolder + "/missing.skx");
    const uint32_t entry = ref.empty() ? 0 : uint32_t(action_record::kHeadSize + ref.size());
    const uint32_t length = button_record::kHeadSize + entry;
    Handle h = NewHandle(length);
    if (!h) return 0;
    HandleLock l(h);
    uint8_t* r = l.get();
    std::memset(r, 0, length);
    PutNative16(r, 48);
    PutNative32(r + 12, length);
    PutNative16(r + button_record::kDestination, uint16_t(destination));
    PutNative16(r + button_record::kTransition, uint16_t(in.Next() % 4 == 0 ? 3 : 0));
    PutNative16(r + button_record::kSpeed, 8);
    PutNative16(r + button_record::kActionFlags, button_record::kActGo);
    if (entry) {
        uint8_t* a = r + button_record::kFirstAction;
        PutNative16(a + action_record::kKind, action_record::kGoStack);
        PutNative32(a + action_record::kLength, entry);
        std::memcpy(a + action_record::kData, ref.data(), ref.size());
    }
    return h;
}

void SetWord(Handle h, uint32_t offset, uint16_t v) {
    HandleLock l(h);
    if (l && GetHandlSize(h) >= offset + 2) PutNative16(l.get() + offset, v);
}

uint16_t ActionId(Input& in) {
    const uint8_t b = in.Next() % 10;
    return b < kActions ? uint16_t(kFirstAction + b) : 0;
}

// The stack of the input, in memory, saved to its file.
bool MakeStack(Input& in) {
    MakeEmptyStack();
    for (int n = in.Next() % 4; n > 0; --n) NewCard(1, 0);
    for (int i = 1; i <= CountCards(); ++i) {
        Handle card = GetCardByIndex(i);
        SetWord(card, card_record::kArriveAction, ActionId(in));
        SetWord(card, card_record::kLeaveAction, ActionId(in));
    }
    SetWord(gStackHeader, stack_header::kArriveAction, ActionId(in));
    gStackResFile = OpenScratchResFile();
    for (int k = 0; k < kActions; ++k) {
        uint16_t id = uint16_t(kFirstAction + k);
        Handle action = GoAction(in);
        const uint8_t name[1] = {0};
        if (action && AddResource(action, 0, kActn, &id, name) != 0) DisposeHandle(action);
    }
    MapFromHostPath(gStack.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
    GetPathFileName(gFileSlots[1].path, gFileSlots[1].name);
    gStackHasFile = 1;
    return SaveStack(1, 1) == 0;
}

void Prepare() {
    // Small cards keep each move short.
    win::SetScreenSize(160, 120);
    win::SetDisplayDepth(8);
    InitHandles();
    InitFileSlots();
    char pattern[] = "/tmp/fuzz_navigation_XXXXXX";
    if (!mkdtemp(pattern)) abort();
    gFolder = pattern;
    gStack = gFolder + "/stack.skx";
    gOther = gFolder + "/other.skx";
    std::atexit([] {
        CancelPendingMove();
        DiscardStack();
        CloseStackResources(1);
        DisposeCardHistory();
        unlink(gStack.c_str());
        unlink(gOther.c_str());
        rmdir(gFolder.c_str());
        DisposeAllHandles();
    });
    win::WNDCLASS wc;
    wc.lpfnWndProc = PlayerProc;
    wc.lpszClassName = "FuzzNavigation";
    win::RegisterClass(&wc);
    gPlayerWindow =
        win::CreateWindowEx(0, "FuzzNavigation", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 160, 120, 0, 0, 0, nullptr);
    SetCardSize(160, 120, 8);
    // Another stack to go to: two plain cards.
    MakeEmptyStack();
    NewCard(1, 0);
    gStackResFile = OpenScratchResFile();
    MapFromHostPath(gOther.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
    GetPathFileName(gFileSlots[1].path, gFileSlots[1].name);
    gStackHasFile = 1;
    if (SaveStack(1, 1) != 0) abort();
    DiscardStack();
    CloseStackResources(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256) return 0;
    Input in{data, size};
    fuzz::AnswerAlerts(64);
    if (MakeStack(in)) {
        OpenStack(0);
        // The user, a step at a time; the player's clock runs between.
        for (int step = 0; step < 24 && in.left; ++step) {
            const uint8_t what = in.Next();
            switch (what % 8) {
            case 0: GoNextCard(0, 8); break;
            case 1: GoBack(0, 8); break;
            case 2: GoToCardID(uint16_t(what >> 3), 0, 8); break;
            case 3: win::SendMessage(gPlayerWindow, win::WM_KEYDOWN, win::VK_ESCAPE, 0); break;
            case 4: OpenStack(0); break;
            default: win::RunMessageLoop(win::DWORD(what >> 2)); break;
            }
            if (MoveInProgress()) abort();  // a move outlived its own call
        }
        win::RunMessageLoop(50);
    }
    CancelPendingMove();
    DiscardStack();
    CloseStackResources(0);
    DisposeCardHistory();
    FreeAlertList();
    win::MSG m;
    while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {}
    win::headless::ClearScript();
    return 0;
}
