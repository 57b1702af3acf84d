// Runs any bytes as a button record's actions: the first two bytes place the
// record in its handle, the rest is the handle, in the form held in memory.
// The media, module and StackLogo steps are their parts' own; moves find no
// stack and no file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "document/card_navigation.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "objects/button_actions.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "alert_answers.h"

namespace {

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

void Prepare() {
    // The full-screen dissolve works over the whole screen; a small one keeps each run short.
    win::SetScreenSize(160, 120);
    InitHandles();
    InitFileSlots();
    std::atexit([] {
        DisposeCardHistory();
        DisposeAllHandles();
    });
    win::WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "FuzzButtonActions";
    win::RegisterClass(&wc);
    gPlayerWindow = win::CreateWindowEx(0, "FuzzButtonActions", "", win::WS_POPUP, 0, 0, 64, 64, 0, 0, 0, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    uint32_t offset = uint32_t(data[0]) | uint32_t(data[1]) << 8;
    Handle h = NewHandle(uint32_t(size - 2));
    if (!h) return 0;
    {
        HandleLock l(h);
        std::memcpy(l.get(), data + 2, size - 2);
    }
    fuzz::AnswerAlerts(4);
    gRunningButton = offset & 1;
    DoButtonActions(gPlayerWindow, h, offset, 1, 0, int(offset & 2), "");
    gRunningButton = 0;
    uint32_t at = 0;
    FindActionInHandle(h, offset, 56, &at);
    DisposeHandle(h);
    win::MSG m;
    while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {}
    win::headless::ClearScript();
    return 0;
}
