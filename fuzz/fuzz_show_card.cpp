// Shows every card of any bytes opened as a stack: the pictures at the
// display's depth, the display list of each card's objects (masks, graphic
// pictures, action lists), hit tests and one object redrawn.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/stack_file.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/window.h"
#include "alert_answers.h"
#include "stack_bytes.h"

namespace {

std::string gPath;

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

void Prepare() {
    // The full-screen dissolve works over the whole screen; a small one keeps each run short.
    win::SetScreenSize(160, 120);
    InitHandles();
    InitFileSlots();
    char pattern[] = "/tmp/fuzz_show_XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) abort();
    close(fd);
    gPath = pattern;
    MapFromHostPath(gPath.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
    // The handle table goes before the memory registry's own statics do, so
    // the leak check at exit sees only what the inputs left behind.
    std::atexit([] {
        unlink(gPath.c_str());
        DisposeAllHandles();
    });
    win::WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "FuzzShowCard";
    win::RegisterClass(&wc);
    gPlayerWindow = win::CreateWindowEx(0, "FuzzShowCard", "", win::WS_POPUP, 0, 0, 256, 256, 0, 0, 0, nullptr);
}

// Large cards are bounded by the drawing layer; here they only slow the run.
bool SmallCards() {
    HandleLock h(gStackHeader);
    return h && GetNative16(h.get() + stack_header::kCardWidth) <= 1024 &&
           GetNative16(h.get() + stack_header::kCardHeight) <= 1024;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz::CardFitsTimeLimit(data, size)) return 0;
    if (!fuzz::WriteStackFile(gPath, data, size)) return 0;
    fuzz::AnswerAlerts(8);
    win::SetDisplayDepth(size & 1 ? 8 : 32);
    InitDataBase(gPlayerWindow, 64, 32, 32, 0);
    if (LoadStack() == 0 && SmallCards()) {
        for (int i = 1; i <= CountCards() && i <= 8; ++i) {
            gCurCard = GetCardByIndex(i);
            ClearDataBase();
            ShowCard(gCurCard, 3, 8, 1);
            for (int p = 0; p < 4; ++p) FindObjectAt(p * 37, p * 23, p & 1, 0);
            DataBaseHandle first = GetDataBaseList();
            if (DataBaseNode* n = LockNode(first)) {
                int16_t kind = int16_t(n->kind);
                uint16_t id = n->id;
                UnlockNode(first);
                RedrawObject(kind, id, 3, 8, 1);
            }
        }
    }
    ClearDataBase();
    gCurCard = 0;
    DiscardStack();
    CloseStackResources(0);
    DisposeHandle(gCardList);
    gCardList = 0;
    FreeAlertList();
    win::headless::ClearScript();
    return 0;
}
